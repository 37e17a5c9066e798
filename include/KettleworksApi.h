#ifndef KETTLEWORKS_API_H
#define KETTLEWORKS_API_H

// Marks the names that cross the library's boundary. Everything else is built
// with hidden visibility and stays inside the library.
#if defined(_WIN32)
#  if defined(KETTLEWORKS_BUILDING)
#    define KETTLEWORKS_API __declspec(dllexport)
#  else
#    define KETTLEWORKS_API __declspec(dllimport)
#  endif
#else
#  define KETTLEWORKS_API __attribute__((visibility("default")))
#endif

#endif
