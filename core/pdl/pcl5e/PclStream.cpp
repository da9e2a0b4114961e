#include "pdl/pcl5e/PclStream.h"

#include <cstring>
#include <new>

namespace {

// Calls the sink when nothing is free; the sink empties the buffer.
void MakeRoom(PclStream* s) {
  if (s->free > 0) return;
  if (s->sink != nullptr) s->sink->WriteBlock(s, s->userValue, s->buffer, s->Used());
  // A sink that left the buffer full would make the next store overrun it.
  if (s->free <= 0) s->Empty();
}

}  // namespace

PclStream* PclStream::Create(int32_t size, GOutputSink* sink, uint32_t userValue, int16_t* reason) {
  auto fail = [reason](int16_t code) -> PclStream* {
    if (reason != nullptr) *reason = code;
    return nullptr;
  };
  if (sink == nullptr) return fail(kNoSink);
  if (size <= 0) return fail(kZeroBufferSize);
  auto* stream = new (std::nothrow) PclStream;
  if (stream == nullptr) return fail(kOutOfMemory);
  stream->buffer = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
  if (stream->buffer == nullptr) {
    delete stream;
    return fail(kOutOfMemory);
  }
  stream->size = size;
  stream->free = size;
  stream->cursor = stream->buffer;
  stream->end = stream->buffer + size;
  stream->total = 0;
  stream->sink = sink;
  stream->userValue = userValue;
  if (reason != nullptr) *reason = kOk;
  return stream;
}

int32_t PclStream::Destroy(PclStream* stream) {
  if (stream == nullptr) return 0;
  const int32_t total = stream->total;
  delete[] stream->buffer;
  delete stream;
  return total;
}

void PclStream::Flush(PclStream* s) {
  if (s == nullptr) return;
  if (s->sink != nullptr) s->sink->WriteBlock(s, s->userValue, s->buffer, s->Used());
  s->Empty();
}

void PclStream::PutByte(PclStream* s, uint8_t byte) {
  if (s == nullptr || s->error != kOk) return;
  MakeRoom(s);
  *s->cursor++ = byte;
  --s->free;
  ++s->total;
}

void PclStream::PutBytes(PclStream* s, const uint8_t* data, uint32_t length) {
  if (s == nullptr || data == nullptr) return;
  while (length > 0 && s->error == kOk) {
    MakeRoom(s);
    const uint32_t chunk =
        length < static_cast<uint32_t>(s->free) ? length : static_cast<uint32_t>(s->free);
    std::memcpy(s->cursor, data, chunk);
    s->cursor += chunk;
    s->free -= static_cast<int32_t>(chunk);
    s->total += static_cast<int32_t>(chunk);
    data += chunk;
    length -= chunk;
  }
}
