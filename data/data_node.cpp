#include "data/data_node.h"

#include <fstream>
#include <sstream>

namespace stilts {

namespace {
std::string Num(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
}  // namespace

nlohmann::json DataNode::LoadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw DataError(path + ": cannot be read");
  try {
    return nlohmann::json::parse(in);
  } catch (const nlohmann::json::parse_error& e) {
    throw DataError(path + ": not valid JSON (" + e.what() + ")");
  }
}

void DataNode::Fail(const std::string& what) const {
  throw DataError(file_ + ": " + path() + ": " + what);
}

DataNode DataNode::operator[](const std::string& key) const {
  if (!value_->is_object()) Fail("expected an object");
  auto it = value_->find(key);
  if (it == value_->end()) DataNode(value_, file_, path_ + "/" + key).Fail("missing");
  return DataNode(&*it, file_, path_ + "/" + key);
}

DataNode DataNode::operator[](size_t i) const {
  if (!value_->is_array()) Fail("expected an array");
  if (i >= value_->size()) Fail("has no element " + std::to_string(i));
  return DataNode(&(*value_)[i], file_, path_ + "/" + std::to_string(i));
}

size_t DataNode::size() const {
  if (!value_->is_array()) Fail("expected an array");
  return value_->size();
}

std::vector<DataNode> DataNode::Items() const {
  std::vector<DataNode> out;
  for (size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

std::vector<std::string> DataNode::Keys() const {
  if (!value_->is_object()) Fail("expected an object");
  std::vector<std::string> keys;
  for (auto it = value_->begin(); it != value_->end(); ++it) keys.push_back(it.key());
  return keys;
}

float DataNode::Float(float min, float max) const {
  if (!value_->is_number()) Fail("expected a number");
  float v = value_->get<float>();
  if (v < min || v > max) Fail("expected a number from " + Num(min) + " to " + Num(max));
  return v;
}

int DataNode::Int(int min, int max) const {
  if (!value_->is_number_integer()) Fail("expected a whole number");
  int64_t v = value_->get<int64_t>();
  if (v < min || v > max)
    Fail("expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  return static_cast<int>(v);
}

bool DataNode::Bool() const {
  if (!value_->is_boolean()) Fail("expected true or false");
  return value_->get<bool>();
}

std::string DataNode::String() const {
  if (!value_->is_string()) Fail("expected a string");
  return value_->get<std::string>();
}

std::string DataNode::AssetPath() const {
  std::string p = String();
  if (p.empty() || p[0] == '/' || p.find("..") != std::string::npos ||
      p.find('\\') != std::string::npos)
    Fail("expected a relative path inside assets/");
  return p;
}

Vec3 DataNode::Vector3() const {
  if (!value_->is_array() || value_->size() != 3) Fail("expected [x, y, z]");
  return {(*this)[size_t{0}].Float(), (*this)[1].Float(), (*this)[2].Float()};
}

Color DataNode::ColorValue() const {
  if (!value_->is_array() || (value_->size() != 3 && value_->size() != 4))
    Fail("expected [r, g, b] or [r, g, b, a]");
  Color c;
  c.r = (*this)[size_t{0}].Float(0, 1);
  c.g = (*this)[1].Float(0, 1);
  c.b = (*this)[2].Float(0, 1);
  if (value_->size() == 4) c.a = (*this)[3].Float(0, 1);
  return c;
}

float DataNode::Float(const std::string& key, float fallback, float min, float max) const {
  return Has(key) ? (*this)[key].Float(min, max) : fallback;
}
int DataNode::Int(const std::string& key, int fallback, int min, int max) const {
  return Has(key) ? (*this)[key].Int(min, max) : fallback;
}
bool DataNode::Bool(const std::string& key, bool fallback) const {
  return Has(key) ? (*this)[key].Bool() : fallback;
}
std::string DataNode::String(const std::string& key, const std::string& fallback) const {
  return Has(key) ? (*this)[key].String() : fallback;
}
Vec3 DataNode::Vector3(const std::string& key, Vec3 fallback) const {
  return Has(key) ? (*this)[key].Vector3() : fallback;
}

}  // namespace stilts
