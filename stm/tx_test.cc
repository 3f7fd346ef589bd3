// What one block sees and leaves behind, on a single thread: values, the
// order of its steps, its result, and what an exception takes back.
#include <algorithm>
#include <compare>
#include <cstdint>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "stm/atomically.h"
#include "test_support/committed_value.h"

namespace stm {
namespace {

using test_support::valueOf;

enum class Colour : std::uint8_t { kRed, kGreen, kBlue };
struct Pair {
  std::int16_t low;
  std::int32_t high;
  friend bool operator==(const Pair&, const Pair&) = default;
};

// Every value kind goes through the variable's raw bits, so each must come
// back exactly, at every width and with negative and non-integral values.
template <class T>
class TxValueTest : public ::testing::Test {};
using ValueKinds = ::testing::Types<bool, std::int8_t, std::int64_t,
                                    std::uint64_t, double, Colour, Pair>;
TYPED_TEST_SUITE(TxValueTest, ValueKinds);

template <class T>
std::pair<T, T> twoValues() {
  if constexpr (std::is_same_v<T, bool>) {
    return {true, false};
  } else if constexpr (std::is_same_v<T, Colour>) {
    return {Colour::kBlue, Colour::kGreen};
  } else if constexpr (std::is_same_v<T, Pair>) {
    return {Pair{-3, -70000}, Pair{12, 1 << 30}};
  } else if constexpr (std::is_same_v<T, double>) {
    return {-0.1, 2.5e300};
  } else {
    return {static_cast<T>(-1), static_cast<T>(42)};
  }
}

TYPED_TEST(TxValueTest, HoldsWhatWasWritten) {
  const auto values = twoValues<TypeParam>();
  const TypeParam first = values.first;
  const TypeParam second = values.second;
  TVar<TypeParam> var = newTVar(first);
  EXPECT_EQ(valueOf(var), first);
  atomically([&](Tx& tx) { tx.write(var, second); });
  EXPECT_EQ(valueOf(var), second);
}

TEST(TxTest, LaterStepsSeeEarlierWritesOfTheSameBlock) {
  TVar<int> a = newTVar(1);
  TVar<int> b = newTVar(10);
  auto seen = atomically([&](Tx& tx) {
    tx.write(a, tx.read(a) + 1);
    tx.write(b, tx.read(a) * 100);  // reads the 2 just written
    tx.write(a, 7);                 // a second write replaces the first
    return std::pair{tx.read(a), tx.read(b)};
  });
  EXPECT_EQ(seen, (std::pair{7, 200}));
  EXPECT_EQ(valueOf(a), 7);
  EXPECT_EQ(valueOf(b), 200);
}

TEST(TxTest, VariablesAreDistinctAndHandlesShareOne) {
  TVar<int> a = newTVar(0);
  TVar<int> b = newTVar(0);
  TVar<int> copyOfA = a;
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == copyOfA);
  EXPECT_NE(a < b, b < a);  // distinct variables are ordered one way
  EXPECT_EQ(a <=> copyOfA, std::strong_ordering::equal);
  atomically([&](Tx& tx) { tx.write(copyOfA, 5); });
  EXPECT_EQ(valueOf(a), 5);
  EXPECT_EQ(valueOf(b), 0);
}

TEST(TxTest, VariablesMadeInABlockCanBeUsedInIt) {
  auto [var, seen] = atomically([&](Tx& tx) {
    TVar<int> made = newTVar(tx, 3);
    tx.write(made, tx.read(made) + 1);
    return std::pair{made, tx.read(made)};
  });
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(valueOf(var), 4);
}

struct Refused : std::runtime_error {
  Refused() : std::runtime_error("refused") {}
};

// The block writes, makes a variable and then throws: nothing of it may
// remain, and the variables must still take part in later blocks (no lock
// left behind). Leaks of the made variable show under the leak checker.
TEST(TxTest, AnExceptionTakesBackEverythingTheBlockDid) {
  TVar<int> a = newTVar(1);
  TVar<int> b = newTVar(2);
  EXPECT_THROW(atomically([&](Tx& tx) {
                 tx.write(a, 100);
                 tx.write(b, tx.read(a) + 1);
                 TVar<int> made = newTVar(tx, 9);
                 tx.write(made, 10);
                 throw Refused();
               }),
               Refused);
  EXPECT_EQ(valueOf(a), 1);
  EXPECT_EQ(valueOf(b), 2);
  EXPECT_EQ(a.TEST_waiters(), 0u);
  EXPECT_EQ(b.TEST_waiters(), 0u);
  atomically([&](Tx& tx) {
    tx.write(a, tx.read(a) + tx.read(b));
    tx.write(b, 0);
  });
  EXPECT_EQ(valueOf(a), 3);
  EXPECT_EQ(valueOf(b), 0);
}

enum class Order { kAscending, kDescending, kShuffled };

struct WriteSetCase {
  int count;
  Order order;
};

class TxWriteSetTest : public ::testing::TestWithParam<WriteSetCase> {
 protected:
  // `count` new variables holding 0, in the order the case asks for.
  static std::vector<TVar<int>> madeInOrder(int count, Order order) {
    std::vector<TVar<int>> vars;
    for (int i = 0; i < count; ++i) vars.push_back(newTVar(0));
    std::sort(vars.begin(), vars.end());
    if (order == Order::kDescending) std::reverse(vars.begin(), vars.end());
    if (order == Order::kShuffled) {
      std::shuffle(vars.begin(), vars.end(), std::mt19937(7));
    }
    return vars;
  }
  static int expected(int i) { return i % 3 == 0 ? -i : i; }
  // Reads every variable in one block: how many differ from expected(),
  // after `before` has run in that block.
  template <class Before>
  static int wrongIn(const std::vector<TVar<int>>& vars, Before before) {
    return atomically([&](Tx& tx) {
      before(tx);
      int wrong = 0;
      for (int i = 0; i < static_cast<int>(vars.size()); ++i) {
        wrong += tx.read(vars[i]) != expected(i);
      }
      return wrong;
    });
  }
};

// A block's own writes, from a handful (found by a scan) to thousands
// (found through an index), in every order of addresses: each read after a
// write sees it, a second write replaces the first, the commit stores
// them all, and the next block, writing other variables, reads the
// committed values and none left over from the block before.
TEST_P(TxWriteSetTest, EveryWriteIsSeenByTheBlockAndStored) {
  const WriteSetCase shape = GetParam();
  std::vector<TVar<int>> vars = madeInOrder(shape.count, shape.order);
  std::vector<TVar<int>> others = madeInOrder(shape.count, shape.order);
  auto writeAll = [&](Tx& tx) {
    for (int i = 0; i < shape.count; ++i) tx.write(vars[i], i);
    for (int i = 0; i < shape.count; i += 3) {
      tx.write(vars[i], tx.read(vars[i]) - 2 * i);
    }
  };
  EXPECT_EQ(wrongIn(vars, writeAll), 0);
  EXPECT_EQ(wrongIn(vars,
                    [&](Tx& tx) {
                      for (TVar<int> other : others) tx.write(other, 1);
                    }),
            0);
  int othersWrong = 0;
  for (TVar<int> other : others) othersWrong += valueOf(other) != 1;
  EXPECT_EQ(othersWrong, 0);
}

// A long write list that is thrown away leaves nothing behind either.
TEST_P(TxWriteSetTest, AnExceptionTakesBackEveryWrite) {
  const WriteSetCase shape = GetParam();
  std::vector<TVar<int>> vars = madeInOrder(shape.count, shape.order);
  EXPECT_THROW(atomically([&](Tx& tx) {
                 for (TVar<int> var : vars) tx.write(var, 5);
                 throw Refused();
               }),
               Refused);
  int changed = 0;
  for (TVar<int> var : vars) changed += valueOf(var) != 0;
  EXPECT_EQ(changed, 0);
}

std::string nameOf(const WriteSetCase& shape) {
  static constexpr const char* kOrders[] = {"Ascending", "Descending",
                                            "Shuffled"};
  return std::to_string(shape.count) + kOrders[static_cast<int>(shape.order)];
}

void PrintTo(const WriteSetCase& shape, std::ostream* out) {
  *out << nameOf(shape);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TxWriteSetTest,
    ::testing::Values(WriteSetCase{8, Order::kDescending},
                      WriteSetCase{40, Order::kDescending},
                      WriteSetCase{40, Order::kShuffled},
                      WriteSetCase{3000, Order::kAscending},
                      WriteSetCase{3000, Order::kDescending},
                      WriteSetCase{3000, Order::kShuffled}),
    [](const auto& info) { return nameOf(info.param); });

TEST(TxTest, BlocksDoNotNest) {
  TVar<int> a = newTVar(0);
  EXPECT_THROW(atomically([&](Tx& tx) {
                 tx.write(a, 1);
                 atomically([&](Tx& inner) { inner.write(a, 2); });
               }),
               std::logic_error);
  EXPECT_EQ(valueOf(a), 0);
  atomically([&](Tx& tx) { tx.write(a, 3); });  // the thread is usable again
  EXPECT_EQ(valueOf(a), 3);
}

}  // namespace
}  // namespace stm
