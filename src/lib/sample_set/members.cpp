/*
 * Signatures shared by the to_dict, from_dict, to_json and from_json methods of every result
 * class.
 */
#include "lib/sample_set/members.hpp"

namespace vn::bind {

const py::Signature kToDictSignature("to_dict", {});
const py::Signature kFromDictSignature("from_dict", {{"dict"}});
const py::Signature kToJsonSignature("to_json", {});
const py::Signature kFromJsonSignature("from_json", {{"json"}});

}  // namespace vn::bind
