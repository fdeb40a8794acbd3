/* Nothing of the C library's internal math header is needed here. */
