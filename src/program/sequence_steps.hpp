#pragma once
// The main sequence's steps by name. Their numbers are the fatal report's
// step address (step:item) and its labels the report's line, so they are
// kept as the program has always had them; a new step gets a new name here.
#include <cstdint>

#include "runctl/trap.hpp"

namespace ornavel::sequence {

// Set-up, under no trap.
inline constexpr std::uint16_t kOpenDisplay = 1;
inline constexpr std::uint16_t kPalette = 2;       // the colouring's palette entries
inline constexpr std::uint16_t kMarkerColour = 3;  // entry 255
inline constexpr std::uint16_t kTextColour = 4;
inline constexpr std::uint16_t kLn10 = 5;
inline constexpr std::uint16_t kTitle = 6;
// Reading, under the exit-prompt trap (step 7 arms it).
inline constexpr std::uint16_t kOpenTable = 8;
inline constexpr std::uint16_t kCountReset = 9;
inline constexpr std::uint16_t kHeader = 10;
inline constexpr std::uint16_t kRecords = 11;
// Plotting, under the next-step trap (step 12 arms it).
inline constexpr std::uint16_t kPlotLimit = 13;
inline constexpr std::uint16_t kPlotRecord = 14;
// The items of a record's plotting step.
inline constexpr std::uint16_t kItemRow = 1;
inline constexpr std::uint16_t kItemColumn = 2;
inline constexpr std::uint16_t kItemDuration = 3;
inline constexpr std::uint16_t kItemUnit = 4;
inline constexpr std::uint16_t kItemColour = 5;
inline constexpr std::uint16_t kItemPlot = 6;
inline constexpr std::uint16_t kItemNext = 7;
// The exit prompt.
inline constexpr std::uint16_t kPrompt = 15;
inline constexpr std::uint16_t kItemPromptCursor = 1;
inline constexpr std::uint16_t kItemPromptAnswer = 2;

// The report's line labels.
inline constexpr std::uint16_t kLabelNone = 0;
inline constexpr std::uint16_t kLabelPlot = 100;
inline constexpr std::uint16_t kLabelExit = 200;

}  // namespace ornavel::sequence
