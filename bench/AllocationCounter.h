#pragma once
// Counts every allocation through the global operator new in this process.
#include <cstddef>

std::size_t AllocationCount();
