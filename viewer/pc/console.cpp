// The console: printf to standard output and direct console output, on the
// terminal in text mode and drawn into VGA memory in mode 13h, 40 x 25 cells
// of the 8 x 8 font in colour 15 on colour 0.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "common/port_note.h"
#include "viewer/pc/console_font.h"
#include "viewer/pc/machine.h"

namespace {

constexpr int ConsoleColumns = ScreenWidth / 8;
constexpr int ConsoleRows = ScreenHeight / 8;
constexpr uint8_t TextColor = 15;
constexpr uint8_t TextBackground = 0;

// Past the last row the screen moves up by one text row, as the BIOS's
// teletype output does.
void ScrollUp() {
    constexpr int rowBytes = ScreenWidth * 8;
    for (int i = 0; i < ScreenBytes - rowBytes; ++i) {
        Machine.VgaScreen[i] = Machine.VgaScreen[i + rowBytes];
    }
    for (int i = ScreenBytes - rowBytes; i < ScreenBytes; ++i) {
        Machine.VgaScreen[i] = TextBackground;
    }
}

void NextRow() {
    if (++Machine.Cursor.row == ConsoleRows) {
        ScrollUp();
        Machine.Cursor.row = ConsoleRows - 1;
    }
}

void DrawCharacter(uint8_t character) {
    const int left = Machine.Cursor.column * 8;
    const int top = Machine.Cursor.row * 8;
    for (int row = 0; row < 8; ++row) {
        uint8_t* pixel = Machine.VgaScreen + (top + row) * ScreenWidth + left;
        for (int column = 0; column < 8; ++column) {
            pixel[column] = FontPixel(character, column, row) ? TextColor : TextBackground;
        }
    }
    if (++Machine.Cursor.column == ConsoleColumns) {
        Machine.Cursor.column = 0;
        NextRow();
    }
}

// One character on the mode 13h screen. Standard output turns a line end
// into carriage return and line feed, as DOS does for a text stream; the
// direct console moves down only.
void PutScreenCharacter(char c, bool lineEndReturns) {
    switch (c) {
    case '\r':
        Machine.Cursor.column = 0;
        break;
    case '\n':
        if (lineEndReturns) {
            Machine.Cursor.column = 0;
        }
        NextRow();
        break;
    case '\b':
        if (Machine.Cursor.column > 0) {
            --Machine.Cursor.column;
        }
        break;
    case '\a':
        break;
    default:
        DrawCharacter(static_cast<uint8_t>(c));
        break;
    }
}

void ConsoleOutput(FILE* terminal, bool lineEndReturns, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) {
        return;
    }
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    if (Machine.VideoMode != GraphicsVideoMode) {
        std::fputs(text.data(), terminal);
        std::fflush(terminal);
        // Standard output and the direct console on standard error share one
        // screen: the note printer opens a line when this one is left open.
        SetTerminalMidLine(text[static_cast<size_t>(length) - 1] != '\n');
        return;
    }
    for (int i = 0; i < length; ++i) {
        PutScreenCharacter(text[static_cast<size_t>(i)], lineEndReturns);
    }
}

} // namespace

void DosPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ConsoleOutput(stdout, true, format, args);
    va_end(args);
}

void ConsolePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ConsoleOutput(stderr, false, format, args);
    va_end(args);
}

void ConsoleGotoXY(int column, int row) {
    // Positions off the 40 x 25 screen are ignored, as the C library's gotoxy
    // ignores them.
    if (column < 1 || column > ConsoleColumns || row < 1 || row > ConsoleRows) {
        return;
    }
    Machine.Cursor.column = column - 1;
    Machine.Cursor.row = row - 1;
}

void ConsoleEndTerminalLine() {
    if (TerminalMidLine() && isatty(STDOUT_FILENO) != 0) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    SetTerminalMidLine(false);
}
