// The macOS name of the platform header; the same declarations here.
#include "include/internal/cef_linux.h"
