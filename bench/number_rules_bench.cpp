// The number rules per number, on a mix of the forms a table holds, against
// std::from_chars and std::strtod on the very same texts.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "chart/number_rules.hpp"
#include "summary.hpp"

namespace ornavel::bench {
namespace {

// The state starts at a fixed 42, so a new Random repeats the same sequence and every run of the
// program times the same texts.
class Random {  // splitmix64
 public:
  std::uint64_t next() {
    // Only the counter is stored; the mixing works on the copy z. Overflow is expected here:
    // unsigned arithmetic wraps modulo 2^64.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must be positive, as 0 would divide by zero.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  char digit() { return static_cast<char>('0' + below(10)); }

 private:
  std::uint64_t state_ = 42;
};

std::string short_integer(Random& r) { return std::to_string(r.below(11000) - 1000); }

// Gives texts such as "-4.07E-12": one to six decimals and an exponent of 1 to 30 either way, so
// sizes stay between 1.0e-30 and 9.999999e30.
std::string decimal_with_exponent(Random& r) {
  std::string text = r.below(4) == 0 ? "-" : "";
  text += static_cast<char>('1' + r.below(9));
  text += '.';
  for (int i = r.below(6) + 1; i > 0; --i) text += r.digit();
  text += r.below(2) ? 'e' : 'E';
  if (r.below(2)) text += '-';
  text += std::to_string(r.below(30) + 1);
  return text;
}

std::string long_number(Random& r) {  // 25 digits, the point somewhere or nowhere
  std::string text(1, static_cast<char>('1' + r.below(9)));
  for (int i = 1; i < 25; ++i) text += r.digit();
  // There are 26 outcomes for 25 digits: 0 puts the point before the first digit, 24 before the
  // last, and 25 leaves a whole number.
  if (const int point = r.below(26); point < 25) text.insert(static_cast<std::size_t>(point), 1, '.');
  return text;
}

std::string hex_or_octal(Random& r) {
  static const char kHex[] = "0123456789ABCDEFabcdef";
  static const char* const kPrefixes[] = {"&H", "&h", "&O", "&"};
  const int form = r.below(4);
  std::string text(kPrefixes[form]);
  if (form < 2) {
    // 22 counts the characters of kHex without its closing null. Four digits reach at most FFFF,
    // 65535; the octal branch's six reach 777777, 262143.
    for (int i = r.below(4) + 1; i > 0; --i) text += kHex[r.below(22)];
  } else {
    for (int i = r.below(6) + 1; i > 0; --i) text += static_cast<char>('0' + r.below(8));
  }
  return text;
}

std::string with_inner_blanks(Random& r) {  // "1 000", "12 345.5", "- 3.25 E 2"
  std::string text = r.below(4) == 0 ? "- " : "";
  text += static_cast<char>('1' + r.below(9));
  // One to three groups follow the leading digit, so the whole part runs from "1 000" to "9 999
  // 999 999".
  for (int group = r.below(3) + 1; group > 0; --group) {
    text += ' ';
    for (int i = 0; i < 3; ++i) text += r.digit();
  }
  if (r.below(2)) {
    text += '.';
    text += r.digit();
    text += r.digit();
  }
  if (r.below(3) == 0) {
    text += " E ";
    text += static_cast<char>('1' + r.below(9));
  }
  return text;
}

using Maker = std::string (*)(Random&);

struct Category {
  const char* name;
  Maker make;
};

constexpr Category kCategories[] = {
    {"short_integers", short_integer}, {"exponents", decimal_with_exponent}, {"25_digits", long_number},
    {"hex_octal", hex_or_octal},       {"inner_blanks", with_inner_blanks},
};

constexpr int kTextsPerSet = 4000;

// The generator is made anew for each set, so a set's texts depend on its makers alone and not on
// the sets built before it.
std::vector<std::string> texts_of(const std::vector<Maker>& makers) {
  Random random;
  std::vector<std::string> texts;
  texts.reserve(kTextsPerSet);
  // One draw picks the maker, which then draws its text from the same generator. A set with a
  // single maker still spends that draw, on below(1), which is 0.
  for (int i = 0; i < kTextsPerSet; ++i) texts.push_back(makers[random.below(static_cast<int>(makers.size()))](random));
  return texts;
}

void bench_number_rules(benchmark::State& state, const std::vector<std::string>* texts) {
  for (auto _ : state) {
    for (const std::string& text : *texts) benchmark::DoNotOptimize(value_of_duration_text(text));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts->size()));
}

void bench_from_chars(benchmark::State& state, const std::vector<std::string>* texts) {
  for (auto _ : state) {
    for (const std::string& text : *texts) {
      double value = 0;
      // from_chars stops at the first character that doesn't fit: "1 000" yields 1, and "&H1F"
      // fails and leaves value at 0. On the hex_octal and inner_blanks sets it therefore reads
      // less of the text than its length suggests.
      std::from_chars(text.data(), text.data() + text.size(), value);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts->size()));
}

void bench_strtod(benchmark::State& state, const std::vector<std::string>* texts) {
  for (auto _ : state) {
    // strtod likewise ends at an inner blank and returns 0 where no number starts, as with "&H1F".
    for (const std::string& text : *texts) benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts->size()));
}

}  // namespace
}  // namespace ornavel::bench

int main(int argc, char** argv) {
  using namespace ornavel::bench;
  // The mixed set first, then each form alone, to see where the time goes.
  static std::vector<std::pair<std::string, std::vector<std::string>>> sets;
  std::vector<Maker> all;
  for (const Category& c : kCategories) all.push_back(c.make);
  sets.emplace_back("mixed", texts_of(all));
  for (const Category& c : kCategories) sets.emplace_back(c.name, texts_of({c.make}));

  std::vector<Comparison> comparisons;
  // The benchmarks keep pointers into sets, so registration waits until the vector is complete: a
  // later emplace_back could move the elements. It is static so that they stay valid while the
  // benchmarks run.
  for (const auto& [name, texts] : sets) {
    const std::string prefix = "numbers/" + name + "/";
    benchmark::RegisterBenchmark((prefix + "number_rules").c_str(), bench_number_rules, &texts)->UseRealTime();
    benchmark::RegisterBenchmark((prefix + "from_chars").c_str(), bench_from_chars, &texts)->UseRealTime();
    benchmark::RegisterBenchmark((prefix + "strtod").c_str(), bench_strtod, &texts)->UseRealTime();
    Comparison to_from_chars("number rules, " + name, prefix + "number_rules", prefix + "from_chars",
                             Unit::kNanosecondsPerItem);
    // Only the mixed set has a ratio to meet, and only against from_chars. It is set before
    // push_back, which stores a copy.
    if (name == "mixed") to_from_chars.ratio_at_most(1.5);
    comparisons.push_back(to_from_chars);
    comparisons.emplace_back("number rules, " + name, prefix + "number_rules", prefix + "strtod",
                             Unit::kNanosecondsPerItem);
  }
  return run_and_compare(argc, argv, "Number rules, ns per number", comparisons);
}
