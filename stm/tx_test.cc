// What one block sees and leaves behind, on a single thread: values, the
// order of its steps, its result, and what an exception takes back.
#include <compare>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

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
