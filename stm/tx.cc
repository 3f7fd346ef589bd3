#include "stm/tx.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "stm/internal/clock.h"
#include "stm/internal/lasting.h"
#include "stm/internal/wait.h"

// The commit protocol, in the manner of TL2:
//
// - A run holds a clock value as of which all its reads stand. It starts
//   from the newest value the thread knows, without touching the clock.
// - Every read checks the variable's lock word before and after loading the
//   value. The read stands if the variable is unlocked and its version is
//   no newer than the run's clock value. A newer version makes the run
//   look at the clock and check that everything it read is unchanged; then
//   all reads stand as of the clock value it saw, or else the run starts
//   over.
//   So all reads of a run belong to one point in time.
// - Writes go to a private list. A commit locks the written variables (in
//   address order), takes the next clock value, checks that everything it
//   read is unchanged, stores the values and unlocks each variable with the
//   new version.
// - Nothing ever waits while holding a variable's lock, so whoever finds
//   one locked can safely park until it is released.
// - A lone run (internal/clock.h) reads as of the clock at its start and
//   waits for each lock in its way instead of starting over; no newer
//   commit takes effect until it ends, so its commit checks no reads.
namespace stm {
namespace internal {

// The internal exception that carries an abandoned run out of the block.
// Not derived from std::exception, so that steps which catch those do not
// catch it by accident.
struct TxAbandoned {};

}  // namespace internal

namespace {

using internal::TVarCore;

// A run that has lost this many conflicts in a row runs alone next.
constexpr int kConflictsBeforeAlone = 16;

// Past this many written variables a run finds its writes through an index
// rather than by scanning the list. (Until then the inline write adds each
// variable whose filter bit was clear without looking, at most 64 of them,
// so no scan is longer than those and the 32 added here: 96 entries.)
constexpr std::size_t kScannedWrites = 32;

// Write lists up to this long are sorted for locking by insertion, which is
// cheapest for the usual one or two entries; longer ones by std::sort.
constexpr std::size_t kInsertionSorted = 16;

constexpr std::uint64_t kEverySlowBit = ~std::uint64_t{0};

template <class Entry>
bool byCore(const Entry& a, const Entry& b) {
  return a.core < b.core;
}

// Out of line, so that the usual tiny lists do not pay for its registers.
template <class Entry>
[[gnu::noinline]] void sortLong(Entry* first, Entry* last) {
  std::sort(first, last, byCore<Entry>);
}

template <class Entry>
void sortByCore(Entry* first, Entry* last) {
  if (first + kInsertionSorted < last) {
    sortLong(first, last);
    return;
  }
  for (Entry* next = first + 1; next < last; ++next) {
    for (Entry* at = next; at > first && byCore(*at, *(at - 1)); --at) {
      std::swap(*at, *(at - 1));
    }
  }
}

}  // namespace

Tx::~Tx() { dropAttempt(); }

void Tx::retry() { abandon(Abandon::kRetry); }

void Tx::abandon(Abandon why) {
  if (why_ == Abandon::kNo) why_ = why;
  slowFilter_ = kEverySlowBit;  // later reads and writes throw again
  throw internal::TxAbandoned{};
}

void Tx::abandonForLock(TVarCore& core, std::uint64_t lockedWord) {
  if (why_ == Abandon::kNo) {
    lockedCore_ = &core;
    lockedWord_ = lockedWord;
  }
  abandon(Abandon::kLockWait);
}

Tx::WriteEntry* Tx::findWrite(const TVarCore& core) {
  if ((slowFilter_ & filterBit(core)) == 0) return nullptr;
  if (!writeIndex_.empty()) {
    std::size_t at = writeIndex_.find(&core);
    return at == internal::WriteIndex::kAbsent ? nullptr : &writes_[at];
  }
  for (WriteEntry& entry : writes_) {
    if (entry.core == &core) return &entry;
  }
  return nullptr;
}

std::uint64_t Tx::readSlow(TVarCore& core) {
  if (doomed()) abandon(why_);
  if (WriteEntry* own = findWrite(core)) return own->bits;
  std::uint64_t bits = 0;
  while (!readOnce(core, bits)) {
  }
  return bits;
}

// One look at the variable: true, with its value in `bits`, when the read
// stands. A lone run never gives up a read: a lock in its way is a commit
// that finishes or backs off without waiting for anything
// (internal/clock.h), so it waits for the lock to go, or for nothing when
// the commit has just finished, and returns false to look again.
bool Tx::readOnce(TVarCore& core, std::uint64_t& bits) {
  std::uint64_t before = core.word();
  bits = core.value();
  std::uint64_t after = core.word();
  if (TVarCore::lockedIn(after)) {
    if (!alone_) abandonForLock(core, after);
    waitForLock(core, after);
    return false;
  }
  std::uint64_t version = TVarCore::versionOf(before);
  if (TVarCore::lockedIn(before) || version != TVarCore::versionOf(after)) {
    if (!alone_) abandon(Abandon::kConflict);  // a newer commit is complete
    return false;
  }
  reads_.push_back({&core, version});
  if (version > start_ && !extend()) abandon(Abandon::kConflict);
  return true;
}

// Moves the run's clock value on to the clock's present value, if nothing
// the run read (the read that asks for it included) has changed meanwhile.
// Every commit with a version up to that value held all its locks when it
// took its version, before the clock was loaded here, so on anything of
// theirs that the run read too early the check finds a lock or a new
// version. The present value, rather than the version just read, is what
// keeps the cost linear: a run whose clock value lags far behind (every
// new thread's starts at 0) checks its reads once, not again at each of a
// series of ever newer versions. Only this slow path loads the clock.
bool Tx::extend() {
  std::uint64_t now = internal::clockNow();
  readsRechecked_ += reads_.size();
  for (const ReadEntry& entry : reads_) {
    std::uint64_t word = entry.core->word();
    if (TVarCore::lockedIn(word) ||
        TVarCore::versionOf(word) != entry.version) {
      return false;
    }
  }
  start_ = knownClock_ = now;
  return true;
}

void Tx::writeSlow(TVarCore& core, std::uint64_t bits) {
  if (doomed()) abandon(why_);
  if (WriteEntry* own = findWrite(core)) {
    own->bits = bits;
    return;
  }
  addWrite(core, bits);
}

// A variable the run has not written yet, on the slow path. Once the list
// is long, the index takes every entry and the filter sends every read and
// write here. Running out of memory changes nothing: a block that goes on
// after the std::bad_alloc finds its writes as they were, the failed one
// not among them.
void Tx::addWrite(TVarCore& core, std::uint64_t bits) {
  writes_.push_back({&core, bits, 0});
  if (writes_.size() <= kScannedWrites) {
    slowFilter_ |= filterBit(core);
    return;
  }
  try {
    while (writeIndex_.size() < writes_.size()) {
      writeIndex_.add(writes_[writeIndex_.size()].core);
    }
  } catch (...) {
    writes_.pop_back();
    // The index holds all of the list or nothing: a first one cut short goes.
    if (writeIndex_.size() != writes_.size()) writeIndex_.clear();
    throw;
  }
  slowFilter_ = kEverySlowBit;
}

TVarCore& Tx::makeCore(std::uint64_t bits) {
  if (doomed()) abandon(why_);
  auto made = std::make_unique<TVarCore>(0);
  made_.push_back(made.get());
  TVarCore& core = *made.release();
  // Its first value is written by the commit, like any other write, so the
  // variable appears to others with the block and not before.
  writeBits(core, bits);
  return core;
}

template <bool kUnusual>
[[gnu::always_inline]] inline bool Tx::commitAs() {
  const bool alone = kUnusual && alone_;
  if (!lockWrites() && !(kUnusual && lockAlone())) return false;
  if constexpr (kUnusual) pauseAt(TEST_CommitStage::kLocked);
  std::uint64_t version = internal::commitVersion(alone);
  if (version == 0) {
    unlockFirst(writes_.size());
    why_ = Abandon::kAloneWait;
    return false;
  }
  if constexpr (kUnusual) pauseAt(TEST_CommitStage::kVersioned);
  // Nothing we read can have changed when no one took a clock value since
  // the one our reads stand at, nor in a lone run, during which no commit
  // newer than that takes effect.
  if (!alone && version != start_ + 1 && !validateReads()) {
    unlockFirst(writes_.size());
    return false;
  }
  knownClock_ = version;
  if (!made_.empty()) keepMade();
  publish(version);
  writes_.clear();
  writeIndex_.clear();
  slowFilter_ = 0;
  finish();
  return true;
}

// A lone run's commit, and one a test holds up, take the steps the others
// never need from a copy of their own, so the common commit has none of
// them on its way.
bool Tx::commitWrites() {
  if (doomed()) return false;
  if (alone_ || pausing_) [[unlikely]] {
    return commitUnusual();
  }
  return commitAs<false>();
}

bool Tx::commitUnusual() { return commitAs<true>(); }

// Hands the made cores over for good; on failure lets go of the locks
// before the exception leaves the block, which then drops them.
void Tx::keepMade() {
  try {
    internal::keepForever(made_);
  } catch (...) {
    unlockFirst(writes_.size());
    throw;
  }
  made_.clear();
}

// After lockWrites() found a lock in the way: a lone run waits it out,
// holding none of its own meanwhile, and locks again, rather than give up:
// as for its reads, the holder is a commit that finishes or backs off
// without waiting for anything. Returns whether all writes are locked.
bool Tx::lockAlone() {
  if (!alone_) return false;
  do {
    why_ = Abandon::kNo;
    waitForLock(*lockedCore_, lockedWord_);
  } while (!lockWrites());
  return true;
}

// Locks in address order, so that two commits never wait for each other.
// (The index's positions are out of date once the list is sorted; nothing
// looks a write up after this.)
bool Tx::lockWrites() {
  WriteEntry* first = writes_.data();
  WriteEntry* last = first + writes_.size();
  sortByCore(first, last);
  for (WriteEntry* entry = first; entry < last; ++entry) {
    if (!entry->core->tryLock(entry->locked)) {
      why_ = Abandon::kLockWait;
      lockedCore_ = entry->core;
      lockedWord_ = entry->locked;
      unlockFirst(static_cast<std::size_t>(entry - first));
      return false;
    }
  }
  return true;
}

bool Tx::validateReads() {
  for (const ReadEntry& entry : reads_) {
    std::uint64_t word = entry.core->word();
    if (TVarCore::lockedIn(word) && !ownsLock(*entry.core)) {
      why_ = Abandon::kLockWait;
      lockedCore_ = entry.core;
      lockedWord_ = word;
      return false;
    }
    if (TVarCore::versionOf(word) != entry.version) {
      why_ = Abandon::kConflict;
      return false;
    }
  }
  return true;
}

bool Tx::ownsLock(const TVarCore& core) const {
  auto found =
      std::lower_bound(writes_.begin(), writes_.end(), &core,
                       [](const WriteEntry& entry, const TVarCore* wanted) {
                         return entry.core < wanted;
                       });
  return found != writes_.end() && found->core == &core;
}

void Tx::unlockFirst(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) writes_[i].core->unlockUnchanged();
}

// Each variable is stored and unlocked in turn: a reader that sees one of
// them new and another still locked backs off, so no one sees a mix.
void Tx::publish(std::uint64_t version) {
  for (const WriteEntry& entry : writes_) {
    entry.core->store(entry.bits);
    entry.core->unlockWritten(entry.locked, version);
  }
}

// Called once a run has been given up: waits as the reason asks, so that
// the next run has a chance, and leaves the Tx ready for begin().
void Tx::afterAbandon() {
  Abandon why = why_;
  dropAttempt();
  switch (why) {
    case Abandon::kRetry:
      conflicts_ = 0;
      if (alone_) endAlone();  // never park while holding others up
      waitForReads();
      break;
    case Abandon::kLockWait:
      waitForLock(*lockedCore_, lockedWord_);
      countConflict();
      break;
    case Abandon::kConflict:
      countConflict();
      break;
    case Abandon::kAloneWait:  // begin() waits for the lone run to end
    case Abandon::kNo:
      break;
  }
  reads_.clear();
  why_ = Abandon::kNo;
}

// Parks until the lock seen as `lockedWord` is let go, by a commit or not.
void Tx::waitForLock(TVarCore& core, std::uint64_t lockedWord) {
  internal::TxWatch watch = internal::watchLock(core, lockedWord);
  internal::waitForChange({&watch, 1});
}

void Tx::pauseAt(TEST_CommitStage stage) {
  if (!pausing_ || stage != pauseStage_) return;
  pausing_ = false;
  std::function<void()> pause = std::move(pause_);
  pause_ = nullptr;
  pause();
}

// The lone run's reads stand as of the clock at its start, which is the
// newest value this thread has seen.
void Tx::countConflict() {
  if (++conflicts_ >= kConflictsBeforeAlone && !alone_) {
    knownClock_ = internal::enterAlone();
    alone_ = true;
  }
}

void Tx::waitForReads() {
  watches_.clear();
  for (const ReadEntry& entry : reads_) {
    watches_.push_back(internal::watchVersion(*entry.core, entry.version));
  }
  internal::waitForChange(watches_);
}

// Forgets what the run wrote and made. Made cores were never seen by
// anyone else, so they can go at once.
void Tx::dropAttempt() noexcept {
  for (TVarCore* core : made_) delete core;
  made_.clear();
  writes_.clear();
  writeIndex_.clear();
  slowFilter_ = 0;
}

// The end of an atomically() call that did not end in a commit: the
// block threw, so its attempt goes.
void Tx::leaveBlock() {
  dropAttempt();
  why_ = Abandon::kNo;
  finish();
}

void Tx::endAlone() {
  internal::leaveAlone();
  alone_ = false;
}

}  // namespace stm
