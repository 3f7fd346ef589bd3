// The global version clock of the transactional variables, and the lone-run
// fallback that guarantees a block which keeps losing conflicts finishes.
//
// The clock counts commits: every block that writes takes the next value as
// the version of what it writes. A block's reads are checked against a
// clock value it knows; a read that finds a newer version makes the block
// read the clock afresh and check that everything it read so far is
// unchanged, or else run again (tx.cc).
//
// Running alone: a block that has lost too many conflicts in a row runs by
// itself. While it does, no other block can take effect: a commit that
// finds the lone run under way backs off and waits, and a block does not
// even start until the lone run is over. Commits already past the clock
// when the lone run began finish normally (they hold all their locks by
// then), so a lone run only ever waits for them and can never be
// invalidated. One block runs alone at a time; others that want to wait.
//
// Blocking: every wait here parks the thread (tx_wait.h) until the lone run
// ends; no spinning. Threads: any thread; a thread may hold no variable lock
// while it waits. Memory ordering: the clock's increments are acq_rel and
// its reads acquire, which is what the commit protocol needs; the lone-run
// flag and the clock are ordered against each other by sequential
// consistency (either a commit sees the flag, or the lone run sees its
// clock value).
#ifndef PLATFORM_TX_CLOCK_H_
#define PLATFORM_TX_CLOCK_H_

#include <cstdint>

namespace platform::detail {

// The clock as it stands.
std::uint64_t clockNow();

// Waits while a lone run is under way, unless the caller is that lone run.
void awaitNoLoneRun(bool callerRunsAlone);

// The version for a commit that holds all its locks, or 0 when a lone run
// (other than the caller) is under way: the commit must then let go of its
// locks and back off.
std::uint64_t commitVersion(bool callerRunsAlone);

// Begins the caller's lone run, waiting while another is under way.
void enterAlone();

// Ends the caller's lone run and lets the waiting blocks go on.
void leaveAlone();

}  // namespace platform::detail

#endif  // PLATFORM_TX_CLOCK_H_
