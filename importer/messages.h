// demconv's messages: failures and notes on standard error, one line each,
// prefixed "demconv:".
#pragma once

// Prints "demconv: " and the formatted text as one line on standard error.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
