#pragma once
// One question set of the math quiz: ten questions, each a problem text, its answer choices
// (the first four are shown) and the number of the right choice, compared with the number the
// pressed answer button passes. Nothing is computed; every text is authored.
#include <string>
#include <vector>

namespace pt {

struct Mathclass {
  std::string problem1;
  std::vector<std::string> quiz1;
  int ansower1 = 0;
  std::string problem2;
  std::vector<std::string> quiz2;
  int ansower2 = 0;
  std::string problem3;
  std::vector<std::string> quiz3;
  int ansower3 = 0;
  std::string problem4;
  std::vector<std::string> quiz4;
  int ansower4 = 0;
  std::string problem5;
  std::vector<std::string> quiz5;
  int ansower5 = 0;
  std::string problem6;
  std::vector<std::string> quiz6;
  int ansower6 = 0;
  std::string problem7;
  std::vector<std::string> quiz7;
  int ansower7 = 0;
  std::string problem8;
  std::vector<std::string> quiz8;
  int ansower8 = 0;
  std::string problem9;
  std::vector<std::string> quiz9;
  int ansower9 = 0;
  std::string problem10;
  std::vector<std::string> quiz10;
  int ansower10 = 0;

  // Question n, 1 to 10; null outside that range.
  const std::string* problem(int n) const;
  const std::vector<std::string>* quiz(int n) const;
  const int* ansower(int n) const;
};

}  // namespace pt
