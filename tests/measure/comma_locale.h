#pragma once

#include <clocale>
#include <cstdlib>

// Switches LC_NUMERIC to a locale whose decimal separator is a comma, as a
// user's environment may (QApplication takes the locale from it). The test
// build compiles one into its own folder, found through LOCPATH before the
// system's; returns false where none can be had. Call restoreCLocale()
// before asserting.
inline bool useCommaLocale() {
#ifdef CS_TEST_LOCALES
    setenv("LOCPATH", CS_TEST_LOCALES, 1);  // glibc reads it at every setlocale
#endif
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name)) return true;
    }
    return false;
}

inline void restoreCLocale() { std::setlocale(LC_NUMERIC, "C"); }
