// Fills a GLocaleInfo from the "Intl" section of the user's WIN.INI: one key
// per field, each missing key giving the field's built-in default (so every
// field is set, whatever the object held). Strings are read up to 127 bytes.
// User mode only: the kernel-mode build keeps the defaults.
#pragma once

class GLocaleInfo;

void ReadLocaleProfile(GLocaleInfo& locale);
