#pragma once
// What the polling timer asks and shows for the occupancy labels and light-barrier selectors.
// No Qt.

#include <string>

namespace travon {

// The polling query of a control's hint. "GBM" hints: interface from characters 4-5
// (hexadecimal, 0 when not a number), "?GBM(" ifc ",$" chars 6-7 "," chars 8-9 ")"; "LS" hints:
// interface from characters 3-4, "?Sensor(" ifc ",$" chars 5-6 "," chars 7-8 ")". Any other
// hint: interface -1 and an empty query.
struct PollQuery {
  int ifc = -1;
  std::string query;
};
PollQuery HintQuery(const std::string& hint);

// Why the polling query of a hint would be refused by the throttle card (detector 1..4,
// light barrier 1..8), or empty when it would be answered.
std::string PollQueryProblem(const std::string& hint);

// The track-section number kept in an occupancy label's name ("lblGA_" n "_" section):
// field 1 of the name split at "_", def when it is not a number.
int GANrFromName(const std::string& name, int def);
// The name of the occupancy label of a section (negative numbers count as 0).
std::string LabelName(int ga_nr, const std::string& section);
// The text of an occupancy label: "GA" n, and " = " and the holder's user number when the
// section is reserved (holder above 0).
std::string LabelText(int ga_nr, int holder);
// An answer read as a number (StrToIntEx, 0 when it is none) is not 0.
bool AnswerIsSet(const std::string& answer);

}  // namespace travon
