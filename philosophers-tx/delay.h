// The random pause of the transactional table: 0 to 1000 ms.
//
// delay() suspends the calling thread for a whole number of milliseconds
// drawn uniformly from 0 to 1000, both included, anew at every call, from
// the process's one random generator. Any thread; it never fails.
#ifndef PHILOSOPHERS_TX_DELAY_H_
#define PHILOSOPHERS_TX_DELAY_H_

namespace Philosophers {

void delay();

}  // namespace Philosophers

#endif  // PHILOSOPHERS_TX_DELAY_H_
