/*
 * Keeps the registry of component, record and enum descriptions and uses it to convert arguments,
 * print fields, follow field paths, copy components and call operations by name. Types have to be
 * registered before lookups by name or C++ type can find them. Bindings::Invoke and
 * ComponentRegistry::Call both choose an overload through Op, which tests the arguments with Fits,
 * and then run it through InvokeOn. The hooks given to the scene lead cloning and message sending
 * to the same descriptions.
 */
#include "platform/data.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/log.h"

namespace pt {
namespace {

// Function-local so registrations from static initialisers in other files find it built.
struct Registry {
  // Owns the component descriptions in registration order. The two maps below point at them, which
  // holds while the vector grows because each description has its own allocation.
  std::vector<std::unique_ptr<ComponentType>> types;
  std::unordered_map<std::string, ComponentType*> byName;
  std::unordered_map<std::type_index, ComponentType*> byCpp;
  // Records and enums are not owned: whoever registers one must keep it alive as long as it can be
  // looked up.
  std::unordered_map<std::string, const RecordType*> records;
  std::unordered_map<std::string, const EnumType*> enums;
};

Registry& R() {
  static Registry r;
  return r;
}

std::string Demangle(const std::type_info& t) {
  int status = 0;
  // The result is a malloc'd buffer, or null on failure, so it goes to free either way; on failure
  // the raw type name is used.
  char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && s ? s : t.name();
  std::free(s);
  // Only a leading prefix is cut: "pt::Camera" becomes "Camera", while one inside template
  // arguments stays.
  if (out.rfind("pt::", 0) == 0) out.erase(0, 4);
  return out;
}

// Shortest text that reads back as the same float, as the game's number labels show them.
std::string FormatFloat(float v) {
  if (v == 0) return "0";  // also folds -0
  char buf[32];
  // Without a precision to_chars writes the shortest form that round-trips, such as "0.1" or
  // "1e+10". That fits well within 32 characters, so the error code needs no check.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Escapes just the two characters that would break the quoting; line breaks pass through
    // unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool ParseIntText(std::string_view s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used up, so "3x" and an empty string fail, as does a number too large
  // for int.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// Converts one argument to the kind an operation asks for: ints pass as floats, whole floats
// as ints, numbers and flags as text where text is asked.
bool Convert(const Value& in, Value::Kind want, Value& out) {
  if (in.kind == want) {
    out = in;
    return true;
  }
  switch (want) {
    case Value::Kind::Float:
      if (in.kind == Value::Kind::Int) {
        // Beyond 16777216 not every int has a float of its own, so a large one may round to a
        // neighbour.
        out = Value::Float(static_cast<float>(in.i));
        return true;
      }
      return false;
    // The upper bound is exclusive because 2147483647 as a float rounds up to 2147483648, which no
    // longer fits. 3.0 passes as 3, while 3.5 is refused.
    case Value::Kind::Int:
      // Range first: casting a float beyond int (1e10, inf, nan) is undefined behaviour.
      if (in.kind == Value::Kind::Float && std::isfinite(in.f) && in.f >= -2147483648.0f && in.f < 2147483648.0f &&
          in.f == std::trunc(in.f)) {
        out = Value::Int(static_cast<int>(in.f));
        return true;
      }
      return false;
    case Value::Kind::Text:
      // A float of 2.0 becomes "2" here, without the ".0" that Value::ToString adds.
      if (in.kind == Value::Kind::Int) out = Value::Text(std::to_string(in.i));
      else if (in.kind == Value::Kind::Float) out = Value::Text(FormatFloat(in.f));
      else if (in.kind == Value::Kind::Bool) out = Value::Text(in.b ? "true" : "false");
      else return false;
      return true;
    // Flags are accepted only from flags; numbers and text do not turn into them.
    default:
      return false;
  }
}

std::string Join(const std::vector<std::string>& parts, const char* open, const char* close) {
  std::string out = open;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ", ";
    out += parts[i];
  }
  return out + close;
}

// Declared ahead because records print their fields and a field may itself be a record.
std::string DisplayOf(const FieldType& t, const void* slot);

// The const_cast is needed because address() takes a plain pointer; the slot is only read.
std::string DisplayRecord(const RecordType& r, const void* slot) {
  std::vector<std::string> parts;
  for (const FieldInfo& f : r.fields)
    parts.push_back(f.name + ": " + DisplayOf(*f.type, f.address(const_cast<void*>(slot))));
  return Join(parts, "{", "}");
}

// The slot must really hold the kind that `t` names: the casts below check nothing.
std::string DisplayOf(const FieldType& t, const void* slot) {
  switch (t.kind) {
    case FieldKind::Bool: return *static_cast<const bool*>(slot) ? "true" : "false";
    case FieldKind::Int: return std::to_string(*static_cast<const int*>(slot));
    case FieldKind::Float: return FormatFloat(*static_cast<const float*>(slot));
    case FieldKind::Text: return *static_cast<const std::string*>(slot);
    case FieldKind::Vector2: {
      const auto& v = *static_cast<const Vector2*>(slot);
      return Join({FormatFloat(v.x), FormatFloat(v.y)}, "(", ")");
    }
    case FieldKind::Vector3: {
      const auto& v = *static_cast<const Vector3*>(slot);
      return Join({FormatFloat(v.x), FormatFloat(v.y), FormatFloat(v.z)}, "(", ")");
    }
    case FieldKind::Quaternion: {
      const auto& q = *static_cast<const Quaternion*>(slot);
      return Join({FormatFloat(q.x), FormatFloat(q.y), FormatFloat(q.z), FormatFloat(q.w)}, "(", ")");
    }
    case FieldKind::Color: {
      const auto& c = *static_cast<const Color*>(slot);
      return Join({FormatFloat(c.r), FormatFloat(c.g), FormatFloat(c.b), FormatFloat(c.a)}, "RGBA(", ")");
    }
    case FieldKind::Enum: {
      const int v = t.getEnum(slot);
      // A value without a name, or an enum without a description, prints as its number.
      const std::string* n = t.enumType ? t.enumType->NameOf(v) : nullptr;
      return n ? *n : std::to_string(v);
    }
    case FieldKind::List: {
      std::vector<std::string> parts;
      const size_t n = t.size(slot);
      for (size_t i = 0; i < n; ++i) parts.push_back(DisplayOf(*t.element, t.at(const_cast<void*>(slot), i)));
      return Join(parts, "[", "]");
    }
    case FieldKind::Record:
      return t.record ? DisplayRecord(*t.record, slot) : "{}";
    case FieldKind::ObjectRef: {
      // The slot holds a pointer, so it is cast to a pointer to a pointer and read once to reach
      // the object.
      const GameObject* o = *static_cast<GameObject* const*>(slot);
      return o ? o->Path() : "null";
    }
    case FieldKind::ComponentRef: {
      // The class pointed to differs from field to field, so the type's own accessor reads it as a
      // Component.
      const Component* c = t.getComponent(slot);
      return c ? c->gameObject().Path() : "null";
    }
    case FieldKind::Template: {
      const Template* p = *static_cast<const Template* const*>(slot);
      return p ? p->path() : "null";
    }
    case FieldKind::Sprite: {
      const Sprite* p = *static_cast<const Sprite* const*>(slot);
      return p ? p->path() : "null";
    }
    case FieldKind::Sound: {
      const AudioClip* p = *static_cast<const AudioClip* const*>(slot);
      return p ? p->path() : "null";
    }
    case FieldKind::Material: {
      const Material* m = *static_cast<const Material* const*>(slot);
      if (!m) return "null";
      // The colour comes first, then the texture's path when there is one.
      return DisplayOf(*TypeOf<Color>(), &m->color) + (m->mainTexture ? " " + m->mainTexture->path() : "");
    }
    case FieldKind::AnimationGraph:
      return *static_cast<const AnimationGraph* const*>(slot) ? "graph" : "null";
    case FieldKind::Bindings: {
      std::vector<std::string> parts;
      for (const Binding& b : static_cast<const Bindings*>(slot)->items) {
        std::vector<std::string> args;
        for (const Value& v : b.args) args.push_back(v.ToString());
        // One entry reads as the target's path, a space and then a call such as Door.Open("fast",
        // 2.0). Without a component name only the operation stands before the bracket.
        const GameObject* target = b.Target();
        parts.push_back((target ? target->Path() : "null") + " " + (b.component.empty() ? "" : b.component + ".") +
                        b.operation + Join(args, "(", ")"));
      }
      return Join(parts, "[", "]");
    }
  }
  return "";
}

// Walks "a.b[2].c" from a component to the slot it names. Vectors, quaternions and colours
// also take their component names (".x", ".a") so a script can check one number.
struct Located {
  // Holds either a slot with its type or a single number: when isScalar is set, slot is null and
  // the value is in scalar.
  const FieldType* type = nullptr;
  const void* slot = nullptr;
  float scalar = 0;
  bool isScalar = false;
};

bool Locate(const Component& c, std::string_view path, Located& out) {
  const ComponentType* ct = ComponentRegistry::Of(c);
  if (!ct) return false;
  // Starts at the component itself, which is described as a record of its fields. For "spots[2].x"
  // the first round finds the field, the second steps to its element and the third reads the
  // number.
  const RecordType* record = ct;
  const void* slot = &c;
  const FieldType* type = nullptr;
  size_t i = 0;
  bool first = true;
  // The test of `first` lets an empty path in once, so that it is refused below for its empty name
  // instead of passing as found.
  while (i < path.size() || first) {
    if (!first) {
      if (path[i] == '[') {
        const size_t close = path.find(']', i);
        if (close == std::string_view::npos || !type || type->kind != FieldKind::List) return false;
        int index = 0;
        // "-1" parses as an int, so the sign is tested apart, before the cast to size_t would turn
        // it into a huge index.
        if (!ParseIntText(path.substr(i + 1, close - i - 1), index) || index < 0) return false;
        if (static_cast<size_t>(index) >= type->size(slot)) return false;
        slot = type->at(const_cast<void*>(slot), static_cast<size_t>(index));
        // From here the element is what is described, so a second index can follow for a list of
        // lists.
        type = type->element;
        i = close + 1;
        continue;
      }
      if (path[i] != '.') return false;
      ++i;
    }
    first = false;
    size_t end = i;
    while (end < path.size() && path[end] != '.' && path[end] != '[') ++end;
    const std::string_view name = path.substr(i, end - i);
    if (name.empty()) return false;
    i = end;
    if (type) {
      if (type->kind == FieldKind::Record) {
        // Null when the record has no description; the check below the branches then refuses the
        // path.
        record = type->record;
      } else if (type->kind == FieldKind::Vector2 || type->kind == FieldKind::Vector3 ||
                 type->kind == FieldKind::Quaternion || type->kind == FieldKind::Color) {
        static const std::string_view xyzw = "xyzw", rgba = "rgba";
        const std::string_view letters = type->kind == FieldKind::Color ? rgba : xyzw;
        const size_t count = type->kind == FieldKind::Vector2 ? 2 : type->kind == FieldKind::Vector3 ? 3 : 4;
        // The letter's position is its index: "z" is 2, which fits a Vector3 but not a Vector2. An
        // unknown letter gives npos, which the same comparison with count refuses.
        const size_t at = name.size() == 1 ? letters.find(name[0]) : std::string_view::npos;
        // A single number has nothing beneath it, so the path must end here.
        if (at >= count || i != path.size()) return false;
        out.isScalar = true;
        // Reads the slot as a row of floats, so these types must keep their components first,
        // adjacent and in the order of the letters.
        out.scalar = static_cast<const float*>(slot)[at];
        out.type = TypeOf<float>();
        out.slot = nullptr;
        return true;
      } else {
        return false;
      }
    }
    if (!record) return false;
    const FieldInfo* f = record->Field(name);
    if (!f) return false;
    slot = f->address(const_cast<void*>(slot));
    type = f->type;
    // Cleared so that the next name has to come through the type of the field just found, not
    // through the old record.
    record = nullptr;
  }
  out.type = type;
  out.slot = slot;
  // Callers dereference the type without a check, so a field lacking one counts as not found.
  return type != nullptr;
}

// Convert's result is ignored here, so the arguments must already have passed Fits for this
// operation; fewer arguments than op.args would be read past the end. The callee receives exactly
// the kinds it declared.
void InvokeOn(Component& c, const OpInfo& op, const std::vector<Value>& args) {
  std::vector<Value> converted(op.args.size());
  for (size_t i = 0; i < op.args.size(); ++i) Convert(args[i], op.args[i], converted[i]);
  op.call(c, converted);
}

bool Fits(const OpInfo& op, const std::vector<Value>& args) {
  if (op.args.size() != args.size()) return false;
  // Only whether the conversion works matters here; InvokeOn does it again for the call.
  Value scratch;
  for (size_t i = 0; i < args.size(); ++i)
    if (!Convert(args[i], op.args[i], scratch)) return false;
  return true;
}

// ---- the scene's hooks ----

std::unique_ptr<Component> HookCreate(const Component& original) {
  // The dynamic type decides, so a clone gets the class of the original; an unregistered type
  // gives null.
  const ComponentType* t = ComponentRegistry::Of(original);
  return t ? t->create() : nullptr;
}

// Fields are addressed by the type of `from`, so `to` must be of the same class, as one made by
// HookCreate is.
void HookCopy(const Component& from, Component& to, const CloneMap& map) {
  if (const ComponentType* t = ComponentRegistry::Of(from))
    detail::CopyRecordFields(*t, &from, &to, map);
}

const std::string* HookTypeName(const Component& c) {
  const ComponentType* t = ComponentRegistry::Of(c);
  return t ? &t->name : nullptr;
}

bool HookSend(Component& c, std::string_view operation, std::string_view argument) {
  const ComponentType* t = ComponentRegistry::Of(c);
  if (!t) return false;
  // An operation without parameters is preferred even when an argument was sent, which is then
  // dropped. Failing that, one taking a single text receives it.
  if (const OpInfo* op = t->Op(operation, {})) {
    op->call(c, {});
    return true;
  }
  for (const OpInfo& op : t->ops)
    if (op.name == operation && op.args.size() == 1 && op.args[0] == Value::Kind::Text) {
      op.call(c, {Value::Text(std::string(argument))});
      return true;
    }
  return false;
}

// Runs during static initialisation and gives the scene the functions above, through which it
// creates, copies, names and messages components.
const bool kHooksInstalled = [] {
  ComponentHooks h;
  h.create = &HookCreate;
  h.copy = &HookCopy;
  h.typeName = &HookTypeName;
  h.send = &HookSend;
  SetComponentHooks(h);
  return true;
}();

}  // namespace

// ---- Value ----

Value Value::Bool(bool v) {
  Value x;
  x.kind = Kind::Bool;
  x.b = v;
  return x;
}

Value Value::Int(int v) {
  Value x;
  x.kind = Kind::Int;
  x.i = v;
  return x;
}

Value Value::Float(float v) {
  Value x;
  x.kind = Kind::Float;
  x.f = v;
  return x;
}

Value Value::Text(std::string v) {
  Value x;
  x.kind = Kind::Text;
  x.text = std::move(v);
  return x;
}

std::string Value::ToString() const {
  switch (kind) {
    case Kind::None: return "none";
    case Kind::Bool: return b ? "true" : "false";
    case Kind::Int: return std::to_string(i);
    case Kind::Float: {
      // 2 becomes "2.0", while "0.5" and "1e+10" already show what they are, and inf and nan take
      // no suffix.
      std::string s = FormatFloat(f);
      // Keep a float recognisable as one when it reads back.
      if (s.find_first_of(".e") == std::string::npos && s.find("inf") == std::string::npos &&
          s.find("nan") == std::string::npos)
        s += ".0";
      return s;
    }
    case Kind::Text: return Quote(text);
  }
  return "";
}

// ---- Bindings ----

void Bindings::Invoke() const {
  // A copy: a call may replace this list (a button rebinding itself) while it runs.
  const std::vector<Binding> snapshot = items;
  for (const Binding& b : snapshot) {
    GameObject* target = b.Target();
    // One missing target does not stop the list; the remaining bindings still run.
    if (!target || target->destroyed()) {
      Log::Trace("binding " + b.operation + ": its target is gone");
      continue;
    }
    bool any = false;
    // A call may load another scene at once, which frees this one: the ref notices.
    const ObjectRef alive = target->Ref();
    // Index loop: an operation may add components to its own object.
    for (size_t i = 0; i < target->components().size(); ++i) {
      // Fetched anew by index each round, since an operation that adds components can move the
      // list's storage.
      Component* c = target->components()[i].get();
      if (c->destroyed()) continue;
      const ComponentType* t = ComponentRegistry::Of(*c);
      // An empty component name addresses every registered component on the target that has the
      // operation, not just the first.
      if (!t || (!b.component.empty() && t->name != b.component)) continue;
      if (!t->Op(b.operation)) continue;
      // The name was tested alone just before, so arguments that do not fit are traced differently
      // from a component that simply lacks the operation.
      const OpInfo* op = t->Op(b.operation, b.args);
      if (!op) {
        Log::Trace("binding " + t->name + "." + b.operation + " on " + target->name() + ": arguments do not fit");
        continue;
      }
      InvokeOn(*c, *op, b.args);
      // Set before the check below: when the scene is gone, both the loop and the closing trace
      // must be skipped, as each would read the freed target.
      any = true;
      if (!alive) break;
    }
    if (!any)
      Log::Trace("binding " + (b.component.empty() ? "" : b.component + ".") + b.operation + " has no receiver on " +
                 target->name());
  }
}

// ---- type descriptions ----

const FieldInfo* RecordType::Field(std::string_view n) const {
  for (const FieldInfo& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

// Matches the exact name, case included, and leaves `out` alone when nothing matches.
bool EnumType::Parse(std::string_view text, int& out) const {
  for (const auto& [n, v] : values)
    if (n == text) {
      out = v;
      return true;
    }
  return false;
}

// When two names share a value, the one listed first is returned.
const std::string* EnumType::NameOf(int v) const {
  for (const auto& [n, value] : values)
    if (value == v) return &n;
  return nullptr;
}

// Finds the first overload by name only, which tells that the operation exists but not that given
// arguments fit it.
const OpInfo* ComponentType::Op(std::string_view n) const {
  for (const OpInfo& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

// Registration order decides, not the closest match: if a version taking a float is registered
// before one taking an int, the int 3 goes to the float version as 3.0.
const OpInfo* ComponentType::Op(std::string_view n, const std::vector<Value>& args) const {
  for (const OpInfo& o : ops)
    if (o.name == n && Fits(o, args)) return &o;
  return nullptr;
}

namespace detail {

// Only registered fields are copied. Each type copies its own slot and gets the map, so that
// references can be redirected to the cloned objects.
void CopyRecordFields(const RecordType& record, const void* from, void* to, const CloneMap& map) {
  for (const FieldInfo& f : record.fields)
    f.type->copy(f.address(const_cast<void*>(from)), f.address(to), map);
}

void CopyBindings(const void* from, void* to, const CloneMap& map) {
  const auto& a = *static_cast<const Bindings*>(from);
  auto& b = *static_cast<Bindings*>(to);
  // Emptied before anything is read from the source, so `from` and `to` must be different lists.
  b.items.clear();
  b.items.reserve(a.items.size());
  for (const Binding& x : a.items) {
    // Everything is copied first and then the target is replaced. A tracked binding keeps its
    // target in targetRef and an untracked one in target, so each is remapped in its own form.
    Binding y = x;
    if (x.tracked)
      y.SetTarget(map.Map(x.targetRef.get()));
    else
      y.target = map.Map(x.target);
    b.items.push_back(std::move(y));
  }
}

}  // namespace detail

// ---- registry ----

void ComponentRegistry::Add(std::unique_ptr<ComponentType> type) {
  (void)kHooksInstalled;
  Registry& r = R();
  // Checked before anything is stored, so a duplicate leaves no trace in the maps and its
  // description is freed on return.
  if (r.byName.count(type->name)) {
    Log::Error("component type '" + type->name + "' is registered twice; the first stays");
    return;
  }
  // Both maps take the pointer before the move below, after which `type` is null.
  r.byName[type->name] = type.get();
  r.byCpp[type->cppType] = type.get();
  r.types.push_back(std::move(type));
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  auto it = R().byName.find(std::string(name));
  return it == R().byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(const std::type_index& cppType) {
  auto it = R().byCpp.find(cppType);
  return it == R().byCpp.end() ? nullptr : it->second;
}

// typeid on the reference gives the object's actual class. The match is exact: a class derived
// from a registered one is not found as its base.
const ComponentType* ComponentRegistry::Of(const Component& c) { return Find(std::type_index(typeid(c))); }

// The order is that of registration, which the language does not fix between source files. The
// pointers stay owned by the registry.
std::vector<const ComponentType*> ComponentRegistry::All() {
  std::vector<const ComponentType*> out;
  for (const auto& t : R().types) out.push_back(t.get());
  return out;
}

void ComponentRegistry::AddRecord(const RecordType* record) {
  // emplace leaves an existing entry in place and reports false, which is how a duplicate shows.
  if (!R().records.emplace(record->name, record).second)
    Log::Error("record type '" + record->name + "' is registered twice; the first stays");
}

const RecordType* ComponentRegistry::FindRecord(std::string_view name) {
  auto it = R().records.find(std::string(name));
  return it == R().records.end() ? nullptr : it->second;
}

void ComponentRegistry::AddEnum(const EnumType* e) {
  if (!R().enums.emplace(e->name, e).second)
    Log::Error("enum type '" + e->name + "' is registered twice; the first stays");
}

// Runs the reset functions listed with the component types, type by type in registration order.
void ComponentRegistry::ResetStatics() {
  for (const auto& t : R().types)
    for (void (*reset)() : t->staticResets) reset();
}

bool ComponentRegistry::Call(Component& c, std::string_view operation, const std::vector<Value>& args) {
  const ComponentType* t = Of(c);
  if (!t) {
    Log::Trace("call " + std::string(operation) + ": the component's type is not registered");
    return false;
  }
  // Asked by name first, so that a missing operation and unfitting arguments give different
  // traces.
  if (!t->Op(operation)) {
    Log::Trace("call " + std::string(operation) + ": " + t->name + " has no such operation");
    return false;
  }
  // Overloads by argument count and kind: the first registration the arguments fit is called.
  const OpInfo* op = t->Op(operation, args);
  if (!op) {
    std::string counts;
    // Collects the count of each overload, for example "1 or 2"; overloads that differ only in
    // kind repeat their number.
    for (const OpInfo& o : t->ops)
      if (o.name == operation) counts += (counts.empty() ? "" : " or ") + std::to_string(o.args.size());
    Log::Trace("call " + t->name + "." + std::string(operation) + ": expected " + counts +
               " argument(s) of fitting kinds, got " + std::to_string(args.size()));
    return false;
  }
  // The operation was chosen by its arguments, which is what InvokeOn's unchecked conversions
  // depend on.
  InvokeOn(c, *op, args);
  return true;
}

bool ComponentRegistry::ArgsFit(const OpInfo& op, const std::vector<Value>& args) { return Fits(op, args); }

bool ComponentRegistry::ReadField(const Component& c, std::string_view path, std::string& out) {
  Located at;
  if (!Locate(c, path, at)) return false;
  // A single number has no slot to print from, so its value is formatted directly. On failure
  // `out` keeps its old text.
  out = at.isScalar ? FormatFloat(at.scalar) : DisplayOf(*at.type, at.slot);
  return true;
}

bool ComponentRegistry::ResolveField(const Component& c, std::string_view path, GameObject*& obj, Component*& comp,
                                     std::string& text) {
  // Cleared first, so a failed lookup or a field that is no reference leaves both null; `text` is
  // left as it was on failure.
  obj = nullptr;
  comp = nullptr;
  Located at;
  if (!Locate(c, path, at)) return false;
  if (at.isScalar) {
    text = FormatFloat(at.scalar);
    return true;
  }
  text = DisplayOf(*at.type, at.slot);
  if (at.type->kind == FieldKind::ObjectRef) {
    obj = *static_cast<GameObject* const*>(at.slot);
  } else if (at.type->kind == FieldKind::ComponentRef) {
    // A component reference fills both results, the object being the one that carries the
    // component; an empty reference leaves both null.
    comp = at.type->getComponent(at.slot);
    obj = comp ? &comp->gameObject() : nullptr;
  }
  return true;
}

std::string ComponentRegistry::TypeName(const FieldType& type) {
  switch (type.kind) {
    case FieldKind::List:
      // Recurses into the element, so nested lists read "list of list of ...".
      return "list of " + (type.element ? TypeName(*type.element) : std::string("?"));
    case FieldKind::ComponentRef: {
      // Falls back in steps: a general word when the class is not recorded, the registered name
      // when there is one, otherwise the C++ name.
      if (!type.cppType) return "component";
      if (const ComponentType* t = Find(std::type_index(*type.cppType))) return t->name;
      return Demangle(*type.cppType);
    }
    case FieldKind::Record:
      // An empty name marks a record type without a registered description.
      return type.name.empty() ? "unregistered record" : type.name;
    case FieldKind::Enum:
      return type.name.empty() ? "unregistered enum" : type.name;
    default:
      return type.name;
  }
}

}  // namespace pt
