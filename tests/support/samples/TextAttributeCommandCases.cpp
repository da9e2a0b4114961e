// Dispatch rows of the text graphics.
#include "graphics/GGraphicBundle.h"
#include "graphics/GTextGraphic.h"
#include "tests/support/CommandPlayCases.h"

namespace {

const uint16_t kCodes[] = {0x41, 0x42};
const GPoint16 kPositions[] = {{0, 0}, {10, 0}};

CommandPlayCaseRegistration registration({
    {"GTextStringGraphic", ClassId::GTextStringGraphic,
     [] {
       // The constructor takes a non-const pointer, hence the cast; kCodes is constant, so nothing
       // may write through it. The count 2 covers both kCodes and kPositions and must follow their
       // length.
       return new GTextStringGraphic(nullptr, const_cast<uint16_t*>(kCodes), 0, 16, kPositions, 2,
                                     new GGraphicBundle);
     },
     "PlayTextString"},
    {"GTextGraphic", ClassId::GTextGraphic, [] { return new GTextGraphic(new GGraphicBundle, 1); },
     "PlayText"},
});

}  // namespace
