// The recorder's operations on its font database, and the saving of a font
// spool file. The graphics folder does not see the fonts headers, so they
// are defined here.
#include "fonts/GFontDatabase.h"
#include "graphics/GCommandCompositeOnDisk.h"
#include "graphics/GCommandRecorder.h"

GFontDatabase* GCommandRecorder::NewFontDatabase(GCommandRecorder* owner) {
  return new GFontDatabase(owner);
}

void GCommandRecorder::DeleteFontDatabase(GFontDatabase* database) { delete database; }

void GCommandRecorder::ReleaseAllFonts(GFontDatabase* database) {
  if (database != nullptr) database->ReleaseAll();
}

int32_t GCommandRecorder::LoadFontFile(const RWWString& path) {
  GFontDatabase* database = GetFontDatabase();
  return database != nullptr && database->LoadFromFile(path) == 1 ? 1 : 0;
}

int32_t SaveSpooledFonts(GCommandRecorder* recorder, const RWWString& path) {
  GFontDatabase* database = recorder != nullptr ? recorder->GetFontDatabase() : nullptr;
  return database != nullptr && database->SaveToFile(path) == 1 ? 1 : 0;
}
