#pragma once
// Small maths helpers of the framework.

// A random integer from lo to hi, both included, from the C library generator (which start-up
// seeds; shared with every other user of rand()). hi < lo is a programming error: crash alert,
// no return. Any thread.
int int_rand(int lo, int hi);
