// The sine and cosine of a double, rounded as GNU libc 2.36 rounds them on an
// x86-64 machine with fused multiply-add: the same on every machine and in
// the web build, whatever C library and processor it has.
#pragma once

double Sine(double x);
double Cosine(double x);
