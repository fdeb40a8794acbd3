// The converter's messages on standard output, shared by the summary and both
// conversions. They are written in UTF-8.
#pragma once

inline constexpr const char* MsgFileNotFound = "ファイルが見つかりません\n";
inline constexpr const char* MsgCannotCreateOutput = "書き込みファイルが作れません\n";
inline constexpr const char* MsgCannotWriteOutput = "書き込みファイルに書けません\n";
inline constexpr const char* MsgDataTooLarge = "データファイルが大きすぎます\n";
inline constexpr const char* MsgFileSize = "ファイルサイズ: %4d × %4d \n";
inline constexpr const char* MsgConverting = "変換中・・・\n";
