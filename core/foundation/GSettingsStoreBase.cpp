/*
 * Defines the settings interface's destructor out of line, as its only code.
 */
#include "foundation/GSettingsStoreBase.h"

GSettingsStoreBase::~GSettingsStoreBase() = default;
