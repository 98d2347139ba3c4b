#pragma once
// Fields of a ";"-separated record line of the diagram file.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace travon {

// A record too short for a field it needs ("Listenindex überschreitet das Maximum (n)").
class RecordFieldError : public std::out_of_range {
 public:
  explicit RecordFieldError(std::size_t index);
};

// Cuts a line at every ";" (no regard to quotes). Two separators in a row give an empty field;
// a separator at the end gives no further field; an empty line gives no field.
std::vector<std::string> SplitRecordFields(const std::string& line);

// The field at index, or RecordFieldError when the record is shorter.
const std::string& RecordField(const std::vector<std::string>& fields, std::size_t index);

// Field at index converted with StrToIntEx and the default.
std::int32_t RecordInt(const std::vector<std::string>& fields, std::size_t index, std::int32_t def);

}  // namespace travon
