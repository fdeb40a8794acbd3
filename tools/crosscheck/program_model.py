"""Independent model of the whole viewer run under an input script, written
apart from the viewer's C++ code: the start-up order, the frame loop, the
keyboard decoder beside the BIOS keyboard handler (US characters, Shift, Caps
Lock, Num Lock, the 15-entry buffer), the timer handler and the rate counters,
the mouse driver fed by the script, the script timing on the virtual clock,
the default VGA palette of mode 13h and the screen that screenshots show.

The subsystems come from the other models of this folder: camera_model
(slots, view transform, controls, steering, decoder), render_model (walks,
point mode, surface mode as fill calls), raster_model (the fills, the line,
the frame buffer) and terrain_model (loader, bands, palette, ramps, shading).

run(map_bytes, args, script_text, fps, mouse) returns a Run record holding
the screenshots (name -> (pixels, dac, text cells)) and the final screen.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import camera_model  # noqa: E402
import raster_model  # noqa: E402
import render_model  # noqa: E402
import terrain_model  # noqa: E402


# ---------------------------------------------------------------------------
# The standard VGA 256-colour palette that setting mode 13h loads (6-bit levels).

def default_vga_palette():
    pal = []
    ega = [(0, 0, 0), (0, 0, 42), (0, 42, 0), (0, 42, 42), (42, 0, 0), (42, 0, 42),
           (42, 21, 0), (42, 42, 42), (21, 21, 21), (21, 21, 63), (21, 63, 21),
           (21, 63, 63), (63, 21, 21), (63, 21, 63), (63, 63, 21), (63, 63, 63)]
    pal += [list(c) for c in ega]
    for g in (0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63):
        pal.append([g, g, g])
    # nine hue circles of 24: three intensities, each in three saturations;
    # (low, step1, step2, step3, high)
    groups = [(0, 16, 31, 47, 63), (31, 39, 47, 55, 63), (45, 49, 54, 58, 63),
              (0, 7, 14, 21, 28), (14, 17, 21, 24, 28), (20, 22, 24, 26, 28),
              (0, 4, 8, 12, 16), (8, 10, 12, 14, 16), (11, 12, 13, 15, 16)]
    for lo, a, b, c, hi in groups:
        ramp = [a, b, c]
        circle = [(lo, lo, hi)]
        circle += [(v, lo, hi) for v in ramp]           # blue -> magenta
        circle += [(hi, lo, hi)]
        circle += [(hi, lo, v) for v in reversed(ramp)]  # magenta -> red
        circle += [(hi, lo, lo)]
        circle += [(hi, v, lo) for v in ramp]           # red -> yellow
        circle += [(hi, hi, lo)]
        circle += [(v, hi, lo) for v in reversed(ramp)]  # yellow -> green
        circle += [(lo, hi, lo)]
        circle += [(lo, hi, v) for v in ramp]           # green -> cyan
        circle += [(lo, hi, hi)]
        circle += [(lo, v, hi) for v in reversed(ramp)]  # cyan -> blue
        assert len(circle) == 24
        pal += [list(x) for x in circle]
    pal += [[0, 0, 0] for _ in range(8)]
    assert len(pal) == 256
    return pal


# ---------------------------------------------------------------------------
# Script keys: name -> (grey prefix, make code)

KEYS = {'esc': 0x01, 'minus': 0x0C, 'equals': 0x0D, 'backspace': 0x0E, 'tab': 0x0F,
        'lbracket': 0x1A, 'rbracket': 0x1B, 'enter': 0x1C, 'lctrl': 0x1D,
        'semicolon': 0x27, 'quote': 0x28, 'backquote': 0x29, 'lshift': 0x2A,
        'backslash': 0x2B, 'comma': 0x33, 'period': 0x34, 'slash': 0x35, 'rshift': 0x36,
        'kpmultiply': 0x37, 'lalt': 0x38, 'space': 0x39, 'capslock': 0x3A,
        'numlock': 0x45, 'scrolllock': 0x46, 'home': 0x47, 'up': 0x48, 'pgup': 0x49,
        'kpminus': 0x4A, 'left': 0x4B, 'kp5': 0x4C, 'right': 0x4D, 'kpplus': 0x4E,
        'end': 0x4F, 'down': 0x50, 'pgdn': 0x51, 'ins': 0x52, 'del': 0x53,
        'f11': 0x57, 'f12': 0x58}
for _i in range(1, 10):
    KEYS[str(_i)] = 1 + _i
KEYS['0'] = 0x0B
for _s, _base in (('qwertyuiop', 0x10), ('asdfghjkl', 0x1E), ('zxcvbnm', 0x2C)):
    for _j, _ch in enumerate(_s):
        KEYS[_ch] = _base + _j
for _i in range(1, 11):
    KEYS['f%d' % _i] = 0x3A + _i
KEY_CODES = {k: (False, v) for k, v in KEYS.items()}
for _name, _code in (('greyhome', 0x47), ('greyup', 0x48), ('greypgup', 0x49),
                     ('greyleft', 0x4B), ('greyright', 0x4D), ('greyend', 0x4F),
                     ('greydown', 0x50), ('greypgdn', 0x51), ('greyins', 0x52),
                     ('greydel', 0x53), ('kpenter', 0x1C), ('rctrl', 0x1D), ('ralt', 0x38)):
    KEY_CODES[_name] = (True, _code)

# US characters of the main keys: code -> (plain, shifted)
US = {}
for _j, (_a, _b) in enumerate(zip("1234567890-=", "!@#$%^&*()_+")):
    US[0x02 + _j] = (_a, _b)
for _code, _a, _b in ((0x1A, '[', '{'), (0x1B, ']', '}'), (0x27, ';', ':'), (0x28, "'", '"'),
                      (0x29, '`', '~'), (0x2B, '\\', '|'), (0x33, ',', '<'), (0x34, '.', '>'),
                      (0x35, '/', '?')):
    US[_code] = (_a, _b)
LETTERS = {}
for _s, _base in (('qwertyuiop', 0x10), ('asdfghjkl', 0x1E), ('zxcvbnm', 0x2C)):
    for _j, _ch in enumerate(_s):
        LETTERS[_base + _j] = _ch
FIXED = {0x39: 32, 0x1C: 13, 0x01: 27, 0x0E: 8, 0x0F: 9,
         0x4A: ord('-'), 0x4E: ord('+'), 0x37: ord('*')}
KEYPAD = {0x47: '7', 0x48: '8', 0x49: '9', 0x4B: '4', 0x4C: '5', 0x4D: '6',
          0x4F: '1', 0x50: '2', 0x51: '3', 0x52: '0', 0x53: '.'}
MODIFIERS = {0x2A, 0x36, 0x1D, 0x38, 0x3A, 0x45, 0x46}

# `type`: character -> (code, needs Shift)
TYPE_KEYS = {' ': (0x39, False)}
for _code, (_a, _b) in US.items():
    TYPE_KEYS[_a] = (_code, False)
    TYPE_KEYS[_b] = (_code, True)
for _code, _ch in LETTERS.items():
    TYPE_KEYS[_ch] = (_code, False)
    TYPE_KEYS[_ch.upper()] = (_code, True)


class BiosKeyboard:
    """The first vector-9 handler: make codes into buffer entries."""

    def __init__(self):
        self.lshift = self.rshift = False
        self.caps = False
        self.num = False
        self.prefix = False
        self.buffer = []  # entries; each a list of one or two characters
        self.dropped = 0

    def store(self, chars):
        if len(self.buffer) >= 15:
            self.dropped += 1
            return
        self.buffer.append(chars)

    def byte(self, b):
        if b == 0xE0:
            self.prefix = True
            return
        grey = self.prefix
        self.prefix = False
        code = b & 0x7F
        if b & 0x80:
            if code == 0x2A:
                self.lshift = False
            elif code == 0x36:
                self.rshift = False
            return
        shift = self.lshift or self.rshift
        if code in MODIFIERS:
            if code == 0x2A:
                self.lshift = True
            elif code == 0x36:
                self.rshift = True
            elif code == 0x3A:
                self.caps = not self.caps
            elif code == 0x45:
                self.num = not self.num
            return
        if grey:
            if code == 0x1C:
                self.store([13])
            else:
                self.store([0, code])
            return
        if code in LETTERS:
            ch = LETTERS[code]
            self.store([ord(ch.upper() if shift != self.caps else ch)])
        elif code in US:
            self.store([ord(US[code][1 if shift else 0])])
        elif code in FIXED:
            self.store([FIXED[code]])
        elif code in KEYPAD:
            if self.num != shift:
                self.store([ord(KEYPAD[code])])
            elif code != 0x4C:
                self.store([0, code])
        else:
            self.store([0, code])

    def drain(self):
        out = []
        for e in self.buffer:
            out += e
        self.buffer = []
        return out


# ---------------------------------------------------------------------------
# Scripts

class ScriptError(Exception):
    pass


def parse_script(text):
    """Returns (dict boundary -> list of commands, end boundary)."""
    at = {}
    boundary = 1
    for lineno, raw in enumerate(text.split('\n'), 1):
        line = raw.split('#', 1)[0].rstrip('\r')
        words = line.split()
        if not words:
            continue
        cmd = words[0].lower()
        if cmd == 'frames':
            boundary += int(words[1])
            continue
        if cmd == 'quit':
            break
        if cmd == 'type':
            rest = line.lstrip()[len(words[0]):]
            rest = rest[1:] if rest[:1] in (' ', '\t') else rest
            at.setdefault(boundary, []).append(('type', rest))
            continue
        if cmd in ('press', 'release', 'tap'):
            at.setdefault(boundary, []).append((cmd, KEY_CODES[words[1].lower()]))
        elif cmd == 'mouse':
            at.setdefault(boundary, []).append(('mouse', int(words[1]), int(words[2])))
        elif cmd == 'button':
            at.setdefault(boundary, []).append(
                ('button', 0 if words[1].lower() == 'left' else 1, words[2].lower() == 'down'))
        elif cmd == 'screenshot':
            at.setdefault(boundary, []).append(('screenshot', words[1]))
        else:
            raise ScriptError('line %d: %s' % (lineno, cmd))
    return at, boundary


# ---------------------------------------------------------------------------
# The program

TICKS_NUM = 1193182
TICKS_DEN = 65536


class Run:
    def __init__(self):
        self.shots = {}        # file name -> (vga bytes, dac, text cells or None)
        self.final = None
        self.frames = 0
        self.coverage = {}  # feature -> frames in which it was on


class Program:
    def __init__(self, map_bytes, args, fps, mouse, palettes):
        self.fps = fps if fps > 0 else 60
        t = terrain_model.Terrain()
        r = t.load_map_file(map_bytes)
        if r != 0:
            raise ValueError('map rejected: %d' % r)
        t.normalise_heights()
        self.t = t
        # switches, in order, after the map is loaded
        self.rate_display = 1
        hidden = 0
        for a in args:
            if a[:1] not in ('/', '-') or len(a) < 2:
                continue
            c = a[1].lower()
            if c == 'p':
                t.load_palette_file(palettes.get(a[2:]))
            elif c == 'b':
                self.rate_display = 0
            elif c == 's':
                hidden = 0x0101
        cam = camera_model.Camera(mouse_present=mouse)
        for k in range(8):
            cam.reset_slot(k)
        # mode 13h: screen memory zeroed, default palette loaded
        self.vga = bytearray(64000)
        self.dac = default_vga_palette()
        self.kbd = BiosKeyboard()
        ras = raster_model.Raster()
        ras.init_raster(0)
        self.ras = ras
        t.build_band_color_table()
        t.init_palette(self.dac)
        # the palette preview
        ras.clear_frame()
        for x in range(255):
            ras.draw_color = x
            ras.draw_line(x, 0, x, 99)
        for x in range(255):
            ras.draw_color = t.band_color[x]
            ras.draw_line(x, 101, x, 199)
        self.present()
        t.shade_grid(cam.light_azimuth, cam.light_elevation)
        # the mouse driver answers as installed unless there is none (cam.mouse_present)
        cam.cam_pos_int = [0, 2000, -6000]
        cam.cam_pos = [0.0, 2000.0, -6000.0]
        cam.rotate_ref('x', -14, 0)
        cam.hidden_color = hidden
        self.cam = cam
        self.corners = render_model.init_map_corners(t.grid_size)
        cam.render_mode = 0
        ras.background = 0
        ras.clear_frame()
        self.tick_count = 0
        self.point_count = 0
        self.point_sample = 0
        self.rate_figure = 0
        self.text_cells = None  # the rate text on the screen, if any
        self.esc_held = False

    def present(self):
        self.vga[0:63680] = self.ras.frame[0:63680]
        self.text_cells = None

    def timer(self):
        self.tick_count += 1
        if self.tick_count >= 20:
            self.tick_count = 0
            self.point_sample = self.point_count
            self.point_count = 0

    def update_rate(self):
        if self.point_sample != 0:
            self.rate_figure = camera_model.trunc16(self.point_sample * 18.2 / 20000.0)

    def draw(self):
        t, cam, ras = self.t, self.cam, self.ras
        n = t.grid_size
        r = t.ew / t.ns
        vt = render_model.View(cam.rot, cam.rot_y_scaled, cam.offset, cam.offset_y_scaled)
        depths = render_model.project_map_corners(self.corners, vt)
        order = render_model.choose_draw_order(depths)
        if cam.reshade_flag != 0:
            t.shade_grid(cam.light_azimuth, cam.light_elevation)
            cam.reshade_flag = 0
        F = cam.focal_length
        hst = t.scale
        if cam.render_mode != 0:
            log, count, _dc = render_model.draw_surface(n, r, vt, order, t.grid, F, hst,
                                                        cam.hidden_color)
            for entry in log:
                parts = entry.split()
                vals = [int(v) for v in parts[1:]]
                ras.draw_color = vals[-1]
                if parts[0] == 'Q':
                    ras.fill_quad(*vals[:8])
                elif parts[0] == 'C':
                    ras.fill_quad_clipped(*vals[:8])
                else:
                    ras.fill_triangle(*vals[:6])
        else:
            fb, count = render_model.draw_points(n, r, vt, order, t.grid, F, hst)
            ras.frame[0:64000] = fb
        self.point_count = render_model.wrap32(self.point_count + count)

    def deliver(self, b):
        self.cam.decode_scan_byte(b)
        self.kbd.byte(b)

    def key(self, grey, code, down):
        if code == 0x01 and not grey:
            self.esc_held = down
        if grey:
            self.deliver(0xE0)
        self.deliver(code if down else code | 0x80)


def run(map_bytes, args, script_text, fps=60, mouse=True, palettes=None, limit=10000):
    p = Program(map_bytes, args, fps, mouse, palettes or {})
    at, end = parse_script(script_text)
    res = Run()
    ticks_done = 0
    k = 0
    while True:
        k += 1
        cam = p.cam
        if cam.mouse_present != 0:
            if cam.flight_mode != 0:
                cam.steer_flight()
            else:
                cam.steer_free()
        cam.compose(0, 1)
        p.draw()
        p.present()
        p.update_rate()
        if p.rate_figure != 0 and p.rate_display != 0:
            text = '%4dKP' % p.rate_figure
            p.text_cells = text
        p.ras.clear_frame()
        # the frame boundary: timer ticks due, then the script's commands
        due = k * TICKS_NUM // (TICKS_DEN * p.fps)
        while ticks_done < due:
            p.timer()
            ticks_done += 1
        for c in at.get(k, []):
            if c[0] == 'press':
                p.key(c[1][0], c[1][1], True)
            elif c[0] == 'release':
                p.key(c[1][0], c[1][1], False)
            elif c[0] == 'tap':
                p.key(c[1][0], c[1][1], True)
                p.key(c[1][0], c[1][1], False)
            elif c[0] == 'type':
                for ch in c[1]:
                    code, shift = TYPE_KEYS[ch]
                    if shift:
                        p.key(False, 0x2A, True)
                    p.key(False, code, True)
                    p.key(False, code, False)
                    if shift:
                        p.key(False, 0x2A, False)
            elif c[0] == 'mouse':
                cam.mouse_motion(c[1], c[2])
            elif c[0] == 'button':
                cam.mouse_button(c[1], c[2])
            elif c[0] == 'screenshot':
                res.shots[c[1]] = (bytes(p.vga), [list(x) for x in p.dac], p.text_cells)
        if k == end:
            # Esc goes down at the script's end, as a `press Esc` would, also
            # when the script holds it already (a second make code and character)
            p.key(False, 0x01, True)
        cam.bios = p.kbd.drain()
        result = cam.read_controls(cam.key_state)
        cov = res.coverage
        for name, on in (('surface', cam.render_mode), ('flight', cam.flight_mode),
                         ('hold', cam.altitude_hold), ('hidden', cam.hidden_color),
                         ('text', p.text_cells is not None), ('dropped', p.kbd.dropped),
                         ('zoomed', cam.focal_length != 220), ('model', cam.slots[1].m[0] != 1.0),
                         ('invert', cam.pitch_invert), ('light', cam.light_azimuth != 60)):
            if on:
                cov[name] = cov.get(name, 0) + 1
        if result == 27 or k >= limit:
            break
    res.final = (bytes(p.vga), [list(x) for x in p.dac], p.text_cells)
    res.frames = k
    return res


def expand(v):
    return ((v << 2) | (v >> 4)) & 0xFF
