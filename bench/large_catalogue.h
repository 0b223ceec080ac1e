#pragma once

// The large catalogue the window, finder and server benchmarks share: its
// numbered texts, its key blanks added in batches, and the vehicles whose
// make and type runs the make-and-type search walks.

#include "support/catalogue_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quintar::bench {

// "E000042": a prefix and six digits.
inline std::string Numbered(const char* prefix, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%06d", prefix, n);
    return text;
}

// Adds `count` key blanks, blank i with the numbers `numbers(i)` gives, in
// transactions of 10,000.
template <typename Numbers> void AddKeyBlanks(test::CatalogueFixture& catalogue, int count, Numbers numbers)
{
    std::vector<test::KeyBlankNumbers> blanks;
    blanks.reserve(10'000);
    for (int i = 0; i < count; ++i) {
        blanks.push_back(numbers(i));
        if (blanks.size() == blanks.capacity()) {
            catalogue.addKeyBlanks(blanks);
            blanks.clear();
        }
    }
    catalogue.addKeyBlanks(blanks);
}

// Calls `add(make, type, blank)` for `count` vehicles: the make "RUNMAKE"
// and the types "RUNTYPE..." hold `runRows` rows each and share one row,
// the last of the make run; the others spread over 400 makes. `blank`
// numbers the key blank of the vehicle's locks.
template <typename Add> void AddSearchVehicles(int count, int runRows, Add add)
{
    int n = 0;
    for (int i = 0; i < runRows - 1; ++i, ++n) // the make run, other types
        add("RUNMAKE", Numbered("OTHER", i), n * 13);
    add("RUNMAKE", "RUNTYPEZZZ", n++); // the one common row, last of the make run
    for (int i = 0; i < runRows - 1; ++i, ++n) // the type run, other makes
        add(Numbered("MAKE", i % 400), Numbered("RUNTYPE", i), n * 13);
    for (; n < count; ++n)
        add(Numbered("MAKE", n % 400), Numbered("TYPE", n), n * 13);
}

} // namespace quintar::bench
