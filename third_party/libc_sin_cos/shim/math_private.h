/* Stands in for the C library's internal math header: branred.c includes it
   but needs nothing of it. */
