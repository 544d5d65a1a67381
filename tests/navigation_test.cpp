// Moving the selection with W, A, S, D and to a clicked point.
#include "explorer/navigation.hpp"

#include <gtest/gtest.h>

#include "support/explorer_tables.hpp"

namespace ornavel::explorer {
namespace {

// A small chart: rows grow downwards, so "up" is a smaller row.
//
//   row 1:  a . . . e
//   row 2:  . . b . .
//   row 3:  . c x d .      (x and y share a cell)
//   row 5:  . . . . f
std::string fixture() {
  std::string t(testing::kExplorerHeader);
  for (const char* line : {"a,1,0", "e,1,4", "b,2,2", "c,3,1", "x,3,2", "y,3,2", "d,3,3", "f,5,4"}) {
    t += std::string(line) + ",0,0,1,s,,,\r\n";
  }
  return t;
}

std::string name_of(const Table& table, std::optional<std::size_t> id) { return id ? table[*id].name : "none"; }

std::size_t id_of(const Table& table, std::string_view name) {
  for (std::size_t id = 0; id < table.size(); ++id) {
    if (table[id].name == name) return id;
  }
  ADD_FAILURE() << name;
  return 0;
}

TEST(Navigation, NearestRecordInEachDirection) {
  const Table table = testing::explorer_table_of(fixture());
  ASSERT_EQ(table.size(), 8u);
  const struct {
    std::string_view from;
    Direction direction;
    std::string_view to;
  } cases[] = {
      {"x", Direction::kUp, "b"},     // straight up
      {"x", Direction::kLeft, "c"},   {"x", Direction::kRight, "d"},
      {"x", Direction::kDown, "f"},   // nothing within 45 degrees below: the nearest anywhere below
      {"b", Direction::kUp, "a"},     // a and e, both 1 up and 2 aside, outside the cone: the first in the table
      {"c", Direction::kUp, "b"},     // b (1 up, 1 right) and a (2 up, 1 left) in the cone: the nearer
      {"d", Direction::kRight, "e"},  // e (2 up) and f (2 down), 1 right, outside the cone: the first in the table
      {"c", Direction::kRight, "x"},  // x before y on the same cell
      {"a", Direction::kUp, "none"},  {"a", Direction::kLeft, "none"},
      {"f", Direction::kDown, "none"}, {"e", Direction::kRight, "none"},
      {"y", Direction::kUp, "b"},     // x, on y's own cell, lies on no side
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name_of(table, nearest_in_direction(table, id_of(table, c.from), c.direction)), c.to)
        << c.from << " " << static_cast<int>(c.direction);
  }
}

TEST(Navigation, TheRecordAtAClick) {
  const Table table = testing::explorer_table_of(fixture());
  const struct {
    double column, row, reach;
    std::string_view name;
  } cases[] = {
      {2.5, 3.5, 1.5, "y"},  // the last record on the cell: the one the old picture shows
      {2.01, 3.99, 1.5, "y"},
      {0.2, 1.2, 1.5, "a"},
      {1.5, 1.5, 1.5, "a"},   // an empty cell: a's centre 1.0 away, b's 1.41
      {4.5, 3.2, 1.5, "d"},   // 1.04 from d's centre, 1.8 from f's
      {4.5, 3.2, 0.5, "none"},
      {9.0, 9.0, 1.5, "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name_of(table, nearest_to(table, c.column, c.row, c.reach)), c.name) << c.column << "," << c.row;
  }
}

TEST(Navigation, OnTheShippedChartUpIsOneProtonMore) {
  const Table& table = testing::shipped_explorer_table();
  const std::size_t u238 = *table.find_nuclide(92, 146);
  const struct {
    Direction direction;
    int z, n;
  } cases[] = {
      {Direction::kUp, 93, 146}, {Direction::kDown, 91, 146}, {Direction::kLeft, 92, 145}, {Direction::kRight, 92, 147}};
  for (const auto& c : cases) {
    const auto to = nearest_in_direction(table, u238, c.direction);
    ASSERT_TRUE(to);
    EXPECT_EQ(table[*to].z, c.z);
    EXPECT_EQ(table[*to].n, c.n);
  }
}

}  // namespace
}  // namespace ornavel::explorer
