// The spool lock: one lock of the library for the whole process that
// serialises the page filters' font spool files and the on-disk command
// composites that reload them, with a held mark per thread. TakeSpoolLock
// enters it and marks this thread; GiveBackSpoolLock leaves it only when this
// thread is marked, so a thread never gives back a lock another thread holds.
#pragma once

class GLockBase;

// The process-wide spool lock, made through the services object when first
// needed; null while there is no services object.
GLockBase* GetSpoolLock();
// Enters the spool lock and marks it held by this thread. A lock that cannot
// be acquired is a fatal error.
void TakeSpoolLock();
// Leaves the spool lock when this thread's mark is set, clearing the mark;
// nothing otherwise. A lock that cannot be released is a fatal error.
void GiveBackSpoolLock();
// True while this thread's mark is set.
bool IsSpoolLockHeldHere();
// Deletes the spool lock (the driver does so when it is disabled); the next
// TakeSpoolLock makes a new one.
void DestroySpoolLock();

// Holds the spool lock for one scope without touching the thread's mark
// (nothing when there is no lock). A lock that cannot be acquired or released
// is a fatal error.
class GSpoolLockHolder {
 public:
  GSpoolLockHolder();
  GSpoolLockHolder(const GSpoolLockHolder&) = delete;
  GSpoolLockHolder& operator=(const GSpoolLockHolder&) = delete;
  ~GSpoolLockHolder();

 private:
  GLockBase* lock_;
};
