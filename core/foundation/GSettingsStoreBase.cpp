#include "GSettingsStoreBase.h"

GSettingsStoreBase::~GSettingsStoreBase() = default;
