// Scene and template files: parsing, validation and building. The format is described with
// examples in docs/scene-data.md.
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <unordered_set>
#include <vector>

#include "platform/data.h"
#include "platform/file_text.h"
#include "platform/log.h"

namespace pt {

// Ordered, so the first error reported is the first in the file.
using Json = nlohmann::ordered_json;

// What Parse hands to Build: the document with the names that go with it. Build takes it as const
// and makes its own scene, so one parse can serve more than one build.
struct SceneLoader::Parsed {
  std::string file;  // as named in messages
  std::string sceneName;
  Json doc;
};

namespace {

// Limits on what one file may build: far beyond any real scene (the town is a few hundred objects
// a handful deep), small enough that a broken or hostile file fails at once instead of eating the
// memory or the stack.
constexpr size_t kMaxObjects = 100'000;   // objects in one scene or template, placements expanded
// A root counts as depth 0, so an object with exactly 1,000 ancestors passes and one with 1,001
// fails. The walk in Run and CheckDepth both count this way and must stay in step.
constexpr size_t kMaxDepth = 1'000;       // parent links from an object up to its root

// A JSON number as a float; doubles beyond the float range (1e39) do not fit, and converting them
// would be undefined behaviour.
bool AsFloat(const Json& v, float& out) {
  // On failure out keeps its old value, so callers can pass the final slot directly.
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(d);
  return true;
}

// The "got ..." half of Expect's messages. It shows scalars with their value but only names lists
// and objects, which keeps an error to one short line.
std::string Describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return v.get<bool>() ? "bool true" : "bool false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number " + v.dump();
    case Json::value_t::string: {
      std::string s = v.get<std::string>();
      // Counted in bytes: a text of 41 becomes its first 37 plus three dots, 40 in all, while one
      // of exactly 40 is shown whole.
      if (s.size() > 40) s = s.substr(0, 37) + "...";
      return "text \"" + s + "\"";
    }
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "a value";
  }
}

// Extends an error path by one object key. "$.objects[3]" with "name" gives $.objects[3].name,
// while a key such as "Door/Handle" gives $.objects[3].overrides["Door/Handle"]. An empty key also
// takes the bracket form, since a bare trailing dot would hide it.
std::string Key(const std::string& base, const std::string& key) {
  bool plain = !key.empty();
  // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (char c : key) plain &= (std::isalnum(static_cast<unsigned char>(c)) != 0) || c == '_';
  if (plain) return base + "." + key;
  std::string quoted;
  for (char c : key) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return base + "[\"" + quoted + "\"]";
}

std::string Index(const std::string& base, size_t i) { return base + "[" + std::to_string(i) + "]"; }

const char* KindName(Value::Kind k) {
  switch (k) {
    case Value::Kind::Bool: return "bool";
    case Value::Kind::Int: return "int";
    case Value::Kind::Float: return "float";
    case Value::Kind::Text: return "text";
    default: return "none";
  }
}

// An operation's argument list as error text: an int and a text give "(int, text)", no arguments
// give "()".
std::string Signature(const std::vector<Value::Kind>& kinds) {
  std::string s = "(";
  for (size_t i = 0; i < kinds.size(); ++i) s += (i ? ", " : "") + std::string(KindName(kinds[i]));
  return s + ")";
}

std::string Signature(const std::vector<Value>& values) {
  std::vector<Value::Kind> kinds;
  for (const Value& v : values) kinds.push_back(v.kind);
  return Signature(kinds);
}

// Only the read uses the resolved path. Messages keep the name the caller gave.
std::string FileOnDisk(const std::string& file) {
  return std::filesystem::path(file).is_absolute() ? file : Resources::ResolvePath(file);
}

// What an id stands for. For an object's id component is null; for a component's id both are set,
// with object as the owner. Code that needs only an object can therefore accept either kind of id.
struct Target {
  GameObject* object = nullptr;
  Component* component = nullptr;
};

// Builds one file's objects into a fresh scene. Nothing is told to the objects; the caller
// either keeps the scene whole or drops it.
class Builder {
 public:
  // Keeps a reference, so the scene must outlive the builder. Use one builder per Run: the id
  // table, the entry lists and the first error are never reset.
  Builder(std::string file, Scene& scene) : file_(std::move(file)), scene_(scene) {}

  // Returns false with error() set at the first problem, which can leave the scene half built;
  // callers must then discard it.
  bool Run(const Json& doc, bool isTemplate);
  const std::string& error() const { return error_; }
  // The first object without a parent, or null if the file has no objects. In a template that
  // passed Run it is the only such object.
  GameObject* root() const { return root_; }
  const std::unordered_map<std::string, Target>& ids() const { return ids_; }

 private:
  // One item of "objects", kept for the later passes. json points into the document given to Run,
  // so that document must stay alive and unchanged until Run returns. tpl is null unless the item
  // places a template.
  struct Entry {
    const Json* json = nullptr;
    std::string path;
    GameObject* object = nullptr;
    const Template* tpl = nullptr;
  };
  // A component created in the first pass whose fields wait until all ids are known. fields is
  // null when the file gives none. Components that came with a placed template are not listed
  // here; overrides are the way to reach them.
  struct ComponentEntry {
    const Json* fields = nullptr;
    std::string path;
    Component* component = nullptr;
  };

  // Only the first error is kept, so an outer caller cannot overwrite the precise inner reason. It
  // returns false so that a check can fail and leave in one statement.
  bool Fail(const std::string& path, const std::string& reason) {
    if (error_.empty()) error_ = file_ + ": " + path + ": " + reason;
    return false;
  }
  bool Expect(const Json& v, const std::string& path, const char* what) {
    return Fail(path, std::string("expected ") + what + ", got " + Describe(v));
  }
  // A field naming a file the resources load and share: null empties it; one that does not load fails.
  template <typename T>
  bool ApplyFile(const Json& v, void* slot, const std::string& path, const char* what, const char* missing,
                 const T* (*load)(std::string_view)) {
    // Null is the one way to empty the slot: an empty text is still passed to load. The slot must
    // really be a const T*, because the cast cannot check it.
    if (v.is_null()) {
      *static_cast<const T**>(slot) = nullptr;
      return true;
    }
    if (!v.is_string()) return Expect(v, path, what);
    const std::string file = v.get<std::string>();
    const T* loaded = load(file);
    if (!loaded) return Fail(path, std::string(missing) + " '" + file + "'");
    *static_cast<const T**>(slot) = loaded;
    return true;
  }
  // Refuses keys outside the allowed list, so a misspelt "postion" is an error and not a silently
  // missing value. A new key in the format has to be added to the list at the matching call.
  bool CheckKeys(const Json& obj, const std::string& path, std::initializer_list<const char*> allowed);
  bool CheckDepth();
  bool AddId(const std::string& id, Target t, const std::string& path);
  bool CreateEntry(size_t i, const Json& e);
  bool AddComponents(const Json& list, GameObject* object, const std::string& path);
  bool ApplyTransform(const Json& t, Transform& tr, const std::string& path);
  bool ApplyOverrides(const Entry& e);
  bool ApplyRecord(const Json& v, const RecordType& record, void* owner, const std::string& path);
  bool ApplyValue(const Json& v, const FieldType& type, void* slot, const std::string& path);
  bool ReadFloats(const Json& v, size_t n, float* out, const std::string& path, const char* what);
  bool ReadColor(const Json& v, Color& out, const std::string& path);
  bool ReadBindings(const Json& v, Bindings& out, const std::string& path);
  bool ReadRef(const Json& v, const std::string& path, Target& out);
  bool ToValue(const Json& v, Value& out, const std::string& path);

  std::string file_;
  Scene& scene_;
  std::string error_;
  std::vector<Entry> entries_;
  std::vector<ComponentEntry> components_;
  std::unordered_map<std::string, Target> ids_;
  GameObject* root_ = nullptr;
};

bool Builder::CheckKeys(const Json& obj, const std::string& path, std::initializer_list<const char*> allowed) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = false;
    for (const char* a : allowed) known |= it.key() == a;
    if (!known) return Fail(Key(path, it.key()), "unknown key '" + it.key() + "'");
  }
  return true;
}

// Every object's depth, roots first, without recursion: links made child-before-parent can still
// add up to a chain past the limit that no single walk saw.
bool Builder::CheckDepth() {
  // Takes up the case the walk in Run cannot see. With 2,000 objects listed deepest first, each
  // new parent has no parent of its own yet, so each walk counts 1 and passes; the full chain only
  // exists once all links are made.
  std::vector<std::pair<const Transform*, size_t>> stack;
  for (const auto& o : scene_.objects())
    if (!o->transform().parent()) stack.emplace_back(&o->transform(), 0);
  while (!stack.empty()) {
    // Copied and not bound by reference, because pop_back destroys the element before t and depth
    // are used.
    const auto [t, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxDepth)
      return Fail("$.objects", "'" + t->gameObject().name() + "' is more than " + std::to_string(kMaxDepth) +
                                   " levels deep");
    // Run has already refused cycles, so each transform is pushed once and the loop ends. The
    // stack takes the last root first, so the object named in the error need not be the first one
    // in the file.
    for (size_t i = 0; i < t->childCount(); ++i) stack.emplace_back(t->GetChild(i), depth + 1);
  }
  return true;
}

// Objects and components share one id table, so a component may not reuse an object's id. The
// first holder keeps the id and the second is reported.
bool Builder::AddId(const std::string& id, Target t, const std::string& path) {
  if (!ids_.emplace(id, t).second) return Fail(path, "duplicate id '" + id + "'");
  return true;
}

// Works in passes: create objects and components with their ids, link parents, check depth, apply
// component fields, then apply overrides. Anything that looks up an id must come after the first
// pass, when ids_ is complete.
bool Builder::Run(const Json& doc, bool isTemplate) {
  if (!doc.is_object()) return Expect(doc, "$", "an object with \"objects\"");
  if (!CheckKeys(doc, "$", {"objects"})) return false;
  // Must come before the lookup below: operator[] on a const Json is undefined for a key that is
  // not there.
  if (!doc.contains("objects")) return Fail("$", "missing \"objects\"");
  const Json& objects = doc["objects"];
  if (!objects.is_array()) return Expect(objects, "$.objects", "a list");

  // Objects and components first, so references in any order find their targets.
  entries_.reserve(objects.size());
  for (size_t i = 0; i < objects.size(); ++i)
    if (!CreateEntry(i, objects[i])) return false;

  // Parents, in file order; a link that would close a loop is refused. The walk up from the new
  // parent stops past the depth limit, so a long chain costs a bounded walk per link, not one
  // as long as the chain.
  size_t rootCount = 0;
  for (const Entry& e : entries_) {
    const Json& j = *e.json;
    if (!j.contains("parent") || j["parent"].is_null()) {
      ++rootCount;
      // Keeps the first root found. A scene may have several roots; the count decides further down
      // whether a template is acceptable.
      root_ = root_ ? root_ : e.object;
      continue;
    }
    const std::string path = Key(e.path, "parent");
    if (!j["parent"].is_string()) return Expect(j["parent"], path, "an object id or null");
    const std::string id = j["parent"].get<std::string>();
    // The id may also belong to a component or to an object inside a placed template, such as
    // "lamp/bulb". For a component, its owner becomes the parent.
    auto it = ids_.find(id);
    if (it == ids_.end()) return Fail(path, "no object with id '" + id + "'");
    GameObject* parent = it->second.object;
    size_t above = 0;
    // Starts at the new parent itself, so an object naming its own id is caught at once. If A
    // names B and B names A, the first link is made, and the second is refused when the walk from
    // A reaches B. The test must precede SetParent, as a closed loop would have no top to walk to.
    for (const Transform* t = &parent->transform(); t; t = t->parent()) {
      if (t == &e.object->transform()) return Fail(path, "parent '" + id + "' makes a parent cycle");
      if (++above > kMaxDepth)
        return Fail(path, "parent '" + id + "' is more than " + std::to_string(kMaxDepth) + " levels deep");
    }
    e.object->transform().SetParent(&parent->transform(), false);
  }
  if (!CheckDepth()) return false;
  // Only entries of this file count as roots, not the objects inside a placed template. An empty
  // list gives 0, so it is refused as a template but accepted as a scene. LoadTemplate relies on
  // this check to have a root.
  if (isTemplate && rootCount != 1)
    return Fail("$.objects", "a template has exactly one root object (parent null), found " + std::to_string(rootCount));

  // Fields wait until here so that a reference can name an object or component that appears later
  // in the file. A component without "fields" keeps the values it was created with.
  for (const ComponentEntry& c : components_) {
    if (!c.fields) continue;
    const ComponentType* t = ComponentRegistry::Of(*c.component);
    if (!ApplyRecord(*c.fields, *t, c.component, c.path)) return false;
  }
  // Overrides run after the fields, so where both set the same field of a component added to a
  // placed root, the override wins.
  for (const Entry& e : entries_)
    if (e.tpl && e.json->contains("overrides") && !ApplyOverrides(e)) return false;
  return true;
}

// First pass for one item: creates the object or places the template, registers its ids, sets its
// plain properties and adds its components. Nothing here may resolve a reference, because later
// items have no ids yet. Parent and overrides are only accepted as keys here and read in later
// passes.
bool Builder::CreateEntry(size_t i, const Json& e) {
  const std::string path = Index("$.objects", i);
  if (!e.is_object()) return Expect(e, path, "an object");
  if (!CheckKeys(e, path, {"id", "name", "tag", "active", "parent", "transform", "components", "template", "overrides"}))
    return false;
  Entry entry;
  entry.json = &e;
  entry.path = path;

  std::string id;
  if (e.contains("id")) {
    const Json& j = e["id"];
    if (!j.is_string() || j.get<std::string>().empty()) return Expect(j, Key(path, "id"), "a non-empty text");
    id = j.get<std::string>();
    // A placed template's ids are registered as "lamp/bulb". Without this rule an ordinary id
    // could collide with one of those.
    if (id.find('/') != std::string::npos)
      return Fail(Key(path, "id"), "'/' is kept for ids inside placed templates");
  }

  if (e.contains("template")) {
    const Json& j = e["template"];
    if (!j.is_string()) return Expect(j, Key(path, "template"), "a template file");
    std::string why;
    entry.tpl = Resources::LoadTemplate(j.get<std::string>(), why);
    if (!entry.tpl) return Fail(Key(path, "template"), why);
    // Checked before the copy is made, so the limit holds before memory is spent. With 99,990
    // objects present a template of 10 still fits and one of 11 is refused. objectCount covers
    // templates nested inside the template too.
    if (scene_.objects().size() + entry.tpl->objectCount() > kMaxObjects)
      return Fail(Key(path, "template"), "placing '" + j.get<std::string>() + "' makes more than " +
                                             std::to_string(kMaxObjects) + " objects");
    entry.object = scene_.Instantiate(*entry.tpl->root());
    // Without an id on the placement the inner ids get no prefix and are not registered, so
    // nothing in this file can refer to them.
    if (!id.empty()) {
      for (const auto& [inner, where] : entry.tpl->ids()) {
        GameObject* o = entry.object;
        // Each step is a child index, from the root of the copy downwards: {2, 0} is the first
        // child of the third child, and an empty path is the root itself. This depends on the copy
        // keeping the template's child and component order, and runs before this file adds its own
        // components or children to the copy.
        for (unsigned step : where.path) o = &o->transform().GetChild(step)->gameObject();
        Component* c = where.component >= 0 ? o->components()[static_cast<size_t>(where.component)].get() : nullptr;
        // Prefixes stack up when templates nest: inner id "lamp/bulb" in a template placed as
        // "house" becomes "house/lamp/bulb".
        if (!AddId(id + "/" + inner, {o, c}, Key(path, "id"))) return false;
      }
    }
  } else {
    if (e.contains("overrides")) return Fail(Key(path, "overrides"), "overrides need a \"template\"");
    // Uses >= because the new object is not counted yet: the 100,000th is created and the next one
    // refused.
    if (scene_.objects().size() >= kMaxObjects)
      return Fail(path, "more than " + std::to_string(kMaxObjects) + " objects");
    entry.object = scene_.CreateObject(id.empty() ? "GameObject" : id);
  }
  if (!id.empty() && !AddId(id, {entry.object, nullptr}, Key(path, "id"))) return false;

  // From here on a placed template and a new object are treated alike. For a template, o is the
  // root of the copy, and a key left out keeps what the copy already has.
  GameObject* o = entry.object;
  if (e.contains("name")) {
    if (!e["name"].is_string()) return Expect(e["name"], Key(path, "name"), "text");
    o->setName(e["name"].get<std::string>());
  }
  if (e.contains("tag")) {
    if (!e["tag"].is_string()) return Expect(e["tag"], Key(path, "tag"), "text");
    o->setTag(e["tag"].get<std::string>());
  }
  if (e.contains("active")) {
    if (!e["active"].is_boolean()) return Expect(e["active"], Key(path, "active"), "bool");
    o->SetActive(e["active"].get<bool>());
  }
  if (e.contains("transform") && !ApplyTransform(e["transform"], o->transform(), Key(path, "transform"))) return false;
  // Creates the components and registers their ids now but only queues their fields, so references
  // from other items can find them.
  if (e.contains("components") && !AddComponents(e["components"], o, Key(path, "components"))) return false;
  entries_.push_back(std::move(entry));
  return true;
}

// Adds the listed components in file order. The order is visible later, since references and
// overrides by type take the first component that matches.
bool Builder::AddComponents(const Json& list, GameObject* object, const std::string& path) {
  if (!list.is_array()) return Expect(list, path, "a list");
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
    const std::string cpath = Index(path, i);
    if (!c.is_object()) return Expect(c, cpath, "an object");
    if (!CheckKeys(c, cpath, {"type", "id", "enabled", "fields"})) return false;
    // A missing type is described through an empty Json, so the message reads "got null" and needs
    // no wording of its own.
    if (!c.contains("type") || !c["type"].is_string())
      return Expect(c.contains("type") ? c["type"] : Json(), Key(cpath, "type"), "a component type name");
    const std::string typeName = c["type"].get<std::string>();
    const ComponentType* type = ComponentRegistry::Find(typeName);
    if (!type) return Fail(Key(cpath, "type"), "unknown component type '" + typeName + "'");
    // The object holds the component from here on; comp only points at it for the id table and the
    // queued entry.
    Component* comp = object->AddComponent(type->create());
    if (c.contains("enabled")) {
      if (!c["enabled"].is_boolean()) return Expect(c["enabled"], Key(cpath, "enabled"), "bool");
      comp->setEnabled(c["enabled"].get<bool>());  // the scene is not running: no callbacks yet
    }
    if (c.contains("id")) {
      const Json& id = c["id"];
      if (!id.is_string() || id.get<std::string>().empty()) return Expect(id, Key(cpath, "id"), "a non-empty text");
      if (id.get<std::string>().find('/') != std::string::npos)
        return Fail(Key(cpath, "id"), "'/' is kept for ids inside placed templates");
      if (!AddId(id.get<std::string>(), {object, comp}, Key(cpath, "id"))) return false;
    }
    ComponentEntry entry;
    entry.component = comp;
    entry.path = Key(cpath, "fields");
    if (c.contains("fields")) entry.fields = &c["fields"];
    components_.push_back(std::move(entry));
  }
  return true;
}

// Sends each part through ApplyValue, so a transform accepts the same notations as a component
// field, including {"euler": [x, y, z]} for rotation. Each part is read into a local first and set
// only when it is valid. Parts left out keep their present value.
bool Builder::ApplyTransform(const Json& t, Transform& tr, const std::string& path) {
  if (!t.is_object()) return Expect(t, path, "an object");
  if (!CheckKeys(t, path, {"position", "rotation", "scale"})) return false;
  if (t.contains("position")) {
    Vector3 p;
    if (!ApplyValue(t["position"], *TypeOf<Vector3>(), &p, Key(path, "position"))) return false;
    tr.setLocalPosition(p);
  }
  if (t.contains("rotation")) {
    Quaternion q;
    if (!ApplyValue(t["rotation"], *TypeOf<Quaternion>(), &q, Key(path, "rotation"))) return false;
    tr.setLocalRotation(q);
  }
  if (t.contains("scale")) {
    Vector3 s;
    if (!ApplyValue(t["scale"], *TypeOf<Vector3>(), &s, Key(path, "scale"))) return false;
    tr.setLocalScale(s);
  }
  return true;
}

// Changes values inside one placed copy; the template itself is not touched. The outer keys are
// object paths from the copy's root and the inner keys are component types, plus the two special
// keys "active" and "tag".
bool Builder::ApplyOverrides(const Entry& e) {
  const Json& all = (*e.json)["overrides"];
  const std::string path = Key(e.path, "overrides");
  if (!all.is_object()) return Expect(all, path, "an object of object paths");
  for (auto it = all.begin(); it != all.end(); ++it) {
    const std::string opath = Key(path, it.key());
    GameObject* o = e.object;
    // An empty key means the root of the copy. Any other key is looked up with Transform::Find,
    // starting at that root.
    if (!it.key().empty()) {
      Transform* t = e.object->transform().Find(it.key());
      if (!t) return Fail(opath, "the template has no object '" + it.key() + "'");
      o = &t->gameObject();
    }
    const Json& over = it.value();
    if (!over.is_object()) return Expect(over, opath, "an object of component types");
    for (auto c = over.begin(); c != over.end(); ++c) {
      const std::string cpath = Key(opath, c.key());
      // Tested before the registry lookup, so "active" and "tag" always mean the object's own
      // properties, even if a component type had such a name.
      if (c.key() == "active") {
        if (!c.value().is_boolean()) return Expect(c.value(), cpath, "bool");
        o->SetActive(c.value().get<bool>());
        continue;
      }
      if (c.key() == "tag") {
        if (!c.value().is_string()) return Expect(c.value(), cpath, "text");
        o->setTag(c.value().get<std::string>());
        continue;
      }
      const ComponentType* type = ComponentRegistry::Find(c.key());
      if (!type) return Fail(cpath, "unknown component type '" + c.key() + "'");
      Component* target = nullptr;
      // Takes the first component of exactly this type. If the object has two, the second cannot
      // be reached by an override.
      for (const auto& comp : o->components())
        if (ComponentRegistry::Of(*comp) == type) {
          target = comp.get();
          break;
        }
      if (!target) return Fail(cpath, "'" + o->name() + "' has no " + c.key());
      if (!ApplyRecord(c.value(), *type, target, cpath)) return false;
    }
  }
  return true;
}

// Writes the given keys into one struct and leaves all other fields alone, which is what lets an
// override change a single value. Component fields, nested records and overrides all pass through
// here. owner must point at an instance of the type the record describes, because the field
// addresses are worked out from it.
bool Builder::ApplyRecord(const Json& v, const RecordType& record, void* owner, const std::string& path) {
  if (!v.is_object()) return Expect(v, path, ("an object of " + record.name + " fields").c_str());
  for (auto it = v.begin(); it != v.end(); ++it) {
    const FieldInfo* f = record.Field(it.key());
    if (!f) return Fail(Key(path, it.key()), "unknown field '" + it.key() + "' of " + record.name);
    if (!ApplyValue(it.value(), *f->type, f->address(owner), Key(path, it.key()))) return false;
  }
  return true;
}

// out needs room for n floats. Callers pass the address of a first member, such as x, so those
// types must keep their floats side by side in the order of the file. A failure halfway leaves the
// earlier elements written.
bool Builder::ReadFloats(const Json& v, size_t n, float* out, const std::string& path, const char* what) {
  if (!v.is_array() || v.size() != n) return Expect(v, path, what);
  for (size_t i = 0; i < n; ++i) {
    // Two checks for two messages: a text is "not a number", while 1e39 is a number that does not
    // fit.
    if (!v[i].is_number()) return Expect(v[i], Index(path, i), "a number");
    if (!AsFloat(v[i], out[i])) return Expect(v[i], Index(path, i), "a number within float range");
  }
  return true;
}

bool Builder::ReadColor(const Json& v, Color& out, const std::string& path) {
  if (v.is_string()) {
    if (!Color::FromHex(v.get<std::string>().c_str(), out)) return Expect(v, path, "a colour \"#rrggbb[aa]\"");
    return true;
  }
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    // Alpha starts at 1, so [1, 0.5, 0] is fully opaque and a fourth number replaces the default.
    // The size check above keeps the read within these four.
    float c[4] = {1, 1, 1, 1};
    if (!ReadFloats(v, v.size(), c, path, "a colour")) return false;
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
  }
  return Expect(v, path, "a colour \"#rrggbb[aa]\" or [r, g, b(, a)]");
}

// Shared by object and component fields, which deal with null before calling. "component" is let
// through here but not read: an object field then refuses it and a component field uses it to
// choose.
bool Builder::ReadRef(const Json& v, const std::string& path, Target& out) {
  if (!v.is_object() || !v.contains("ref")) return Expect(v, path, "{\"ref\": id} or null");
  if (!CheckKeys(v, path, {"ref", "component"})) return false;
  const Json& r = v["ref"];
  if (!r.is_string()) return Expect(r, Key(path, "ref"), "an id");
  auto it = ids_.find(r.get<std::string>());
  if (it == ids_.end()) return Fail(Key(path, "ref"), "dangling reference: no id '" + r.get<std::string>() + "'");
  out = it->second;
  return true;
}

// Binding arguments have no declared type at this point, so the notation decides: 3 becomes an int
// and 3.0 a float. The result is then matched against the operation's arguments.
bool Builder::ToValue(const Json& v, Value& out, const std::string& path) {
  if (v.is_boolean()) {
    out = Value::Bool(v.get<bool>());
  } else if (v.is_number_integer()) {
    const int64_t n = v.get<int64_t>();
    // Needed on top of the range check below. An unsigned 18446744073709551615 read as int64_t
    // turns into -1, which would pass that check as an ordinary int.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max()))
      return Expect(v, path, "an int");
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return Expect(v, path, "an int");
    out = Value::Int(static_cast<int>(n));
  } else if (v.is_number_float()) {
    float f;
    if (!AsFloat(v, f)) return Expect(v, path, "a number within float range");
    out = Value::Float(f);
  } else if (v.is_string()) {
    out = Value::Text(v.get<std::string>());
  } else {
    return Expect(v, path, "a bool, number or text");
  }
  return true;
}

// Reads a list of calls to make on other objects and checks each one while loading, so a wrong id,
// operation or argument list is reported with its path and not found out when the call is made.
bool Builder::ReadBindings(const Json& v, Bindings& out, const std::string& path) {
  if (!v.is_array()) return Expect(v, path, "a list of bindings");
  // The list from the file replaces the old one. An override therefore has to repeat the bindings
  // it wants to keep.
  out.items.clear();
  for (size_t i = 0; i < v.size(); ++i) {
    const Json& b = v[i];
    const std::string bpath = Index(path, i);
    if (!b.is_object()) return Expect(b, bpath, "{\"target\": id, \"call\": \"Type.Operation\"}");
    if (!CheckKeys(b, bpath, {"target", "call", "args"})) return false;
    if (!b.contains("target") || !b["target"].is_string())
      return Expect(b.contains("target") ? b["target"] : Json(), Key(bpath, "target"), "an id");
    if (!b.contains("call") || !b["call"].is_string())
      return Expect(b.contains("call") ? b["call"] : Json(), Key(bpath, "call"), "\"Type.Operation\" or \"Operation\"");
    const std::string targetId = b["target"].get<std::string>();
    auto it = ids_.find(targetId);
    if (it == ids_.end()) return Fail(Key(bpath, "target"), "dangling reference: no id '" + targetId + "'");
    Binding binding;
    binding.SetTarget(it->second.object);
    const std::string call = b["call"].get<std::string>();
    const size_t dot = call.find('.');
    // "Door.Open" gives component Door and operation Open. A bare "Open" takes the type from the
    // target if its id names a component; otherwise the type stays empty and any component on the
    // object may answer. A type written in the call wins over the one behind the id.
    if (dot != std::string::npos) {
      binding.component = call.substr(0, dot);
      binding.operation = call.substr(dot + 1);
    } else {
      binding.operation = call;
      if (it->second.component) binding.component = ComponentRegistry::Of(*it->second.component)->name;
    }
    // Refuses "Door.", whose operation is empty, and "A.B.C", which splits at the first dot and
    // leaves "B.C".
    if (binding.operation.empty() || binding.operation.find('.') != std::string::npos)
      return Fail(Key(bpath, "call"), "expected \"Type.Operation\" or \"Operation\", got \"" + call + "\"");
    if (b.contains("args")) {
      const Json& args = b["args"];
      if (!args.is_array()) return Expect(args, Key(bpath, "args"), "a list");
      for (size_t a = 0; a < args.size(); ++a) {
        Value value;
        if (!ToValue(args[a], value, Index(Key(bpath, "args"), a))) return false;
        binding.args.push_back(std::move(value));
      }
    }
    // Check against what the target offers now; the game does not add receivers later.
    const std::string cpath = Key(bpath, "call");
    if (!binding.component.empty()) {
      const ComponentType* type = ComponentRegistry::Find(binding.component);
      if (!type) return Fail(cpath, "unknown component type '" + binding.component + "'");
      // Looked up by name alone first, to tell an unknown operation from one given the wrong
      // arguments. The lookup with arguments comes last, after the object is known to carry the
      // component.
      const OpInfo* op = type->Op(binding.operation);
      if (!op) return Fail(cpath, binding.component + " has no operation '" + binding.operation + "'");
      bool present = false;
      for (const auto& c : binding.target->components()) present |= ComponentRegistry::Of(*c) == type;
      if (!present) return Fail(Key(bpath, "target"), "'" + targetId + "' has no " + binding.component);
      if (!type->Op(binding.operation, binding.args))
        return Fail(Key(bpath, "args"), binding.component + "." + binding.operation + " takes " + Signature(op->args) +
                                            ", got " + Signature(binding.args));
    } else {
      // No type was given, so every component on the target is asked. One that has the operation
      // and accepts the arguments is enough, even if another has the same name with different
      // arguments. offered is only kept for the error text.
      const OpInfo* offered = nullptr;
      bool fits = false;
      for (const auto& c : binding.target->components()) {
        const ComponentType* type = ComponentRegistry::Of(*c);
        const OpInfo* op = type ? type->Op(binding.operation) : nullptr;
        if (!op) continue;
        offered = op;
        fits |= type->Op(binding.operation, binding.args) != nullptr;
      }
      if (!offered) return Fail(cpath, "nothing on '" + targetId + "' offers '" + binding.operation + "'");
      if (!fits)
        return Fail(Key(bpath, "args"),
                    binding.operation + " takes " + Signature(offered->args) + ", got " + Signature(binding.args));
    }
    out.items.push_back(std::move(binding));
  }
  return true;
}

// Reads one value by the field's kind and writes it to slot. It recurses for list elements and,
// through ApplyRecord, for nested records. The casts go by type.kind alone, so slot must really
// hold the matching C++ type.
bool Builder::ApplyValue(const Json& v, const FieldType& type, void* slot, const std::string& path) {
  switch (type.kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) return Expect(v, path, "bool");
      *static_cast<bool*>(slot) = v.get<bool>();
      return true;
    case FieldKind::Int: {
      // All three number forms go through a double so that one range check serves them. Each int
      // is exact in a double, and a larger integer may round but stays far outside the int range.
      double d = 0;
      if (v.is_number_integer() && !v.is_number_unsigned()) {
        d = static_cast<double>(v.get<int64_t>());
      } else if (v.is_number_unsigned()) {
        d = static_cast<double>(v.get<uint64_t>());
      } else if (v.is_number_float()) {
        d = v.get<double>();
        // 3.0 is accepted as 3, while 3.5 is refused and not rounded.
        if (d != std::floor(d)) return Expect(v, path, "int");
      } else {
        return Expect(v, path, "int");
      }
      // Must precede the cast, which is undefined for a value an int cannot hold, such as
      // 2147483648.
      if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return Fail(path, "expected int, got " + Describe(v) + " (out of range)");
      *static_cast<int*>(slot) = static_cast<int>(d);
      return true;
    }
    case FieldKind::Float:
      if (!v.is_number()) return Expect(v, path, "float");
      if (!AsFloat(v, *static_cast<float*>(slot))) return Expect(v, path, "a float within range");
      return true;
    case FieldKind::Text:
      if (!v.is_string()) return Expect(v, path, "text");
      *static_cast<std::string*>(slot) = v.get<std::string>();
      return true;
    case FieldKind::Vector2:
      return ReadFloats(v, 2, &static_cast<Vector2*>(slot)->x, path, "Vector2 [x, y]");
    case FieldKind::Vector3:
      return ReadFloats(v, 3, &static_cast<Vector3*>(slot)->x, path, "Vector3 [x, y, z]");
    case FieldKind::Quaternion: {
      Quaternion q;
      if (v.is_object()) {
        if (!CheckKeys(v, path, {"euler"})) return false;
        if (!v.contains("euler")) return Expect(v, path, "Quaternion [x, y, z, w] or {\"euler\": [x, y, z]}");
        Vector3 e;
        if (!ReadFloats(v["euler"], 3, &e.x, Key(path, "euler"), "[x, y, z] in degrees")) return false;
        q = Quaternion::Euler(e);
      } else {
        if (!ReadFloats(v, 4, &q.x, path, "Quaternion [x, y, z, w] or {\"euler\": [x, y, z]}")) return false;
        // Compares the squared length, so anything shorter than 0.0001 is refused. Normalizing it
        // would divide by almost nothing.
        if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 1e-8f) return Fail(path, "a rotation cannot be all zeros");
        // The file need not give a unit quaternion: [0, 0, 0, 2] is stored as [0, 0, 0, 1].
        q = Quaternion::Normalize(q);
      }
      *static_cast<Quaternion*>(slot) = q;
      return true;
    }
    case FieldKind::Color:
      return ReadColor(v, *static_cast<Color*>(slot), path);
    // Enums are written by name only; a number is refused. For an unknown name the message lists
    // the names that exist.
    case FieldKind::Enum: {
      if (!type.enumType) return Fail(path, "the enum type of this field is not registered");
      if (!v.is_string()) return Expect(v, path, (type.enumType->name + " name").c_str());
      int value = 0;
      if (!type.enumType->Parse(v.get<std::string>(), value)) {
        std::string known;
        for (const auto& [n, x] : type.enumType->values) known += (known.empty() ? "" : ", ") + n;
        return Fail(path, "'" + v.get<std::string>() + "' is not a " + type.enumType->name + " name (" + known + ")");
      }
      type.setEnum(slot, value);
      return true;
    }
    case FieldKind::List: {
      if (!v.is_array()) return Expect(v, path, ComponentRegistry::TypeName(type).c_str());
      // Sized before any element address is taken, since resizing may move the storage. The list
      // ends up exactly as long as in the file, so a shorter override drops the tail.
      type.resize(slot, v.size());
      for (size_t i = 0; i < v.size(); ++i)
        if (!ApplyValue(v[i], *type.element, type.at(slot, i), Index(path, i))) return false;
      return true;
    }
    case FieldKind::Record:
      if (!type.record) return Fail(path, "the record type of this field is not registered");
      return ApplyRecord(v, *type.record, slot, path);
    case FieldKind::ObjectRef: {
      if (v.is_null()) {
        *static_cast<GameObject**>(slot) = nullptr;
        return true;
      }
      Target t;
      if (!ReadRef(v, path, t)) return false;
      // t.object is set for both kinds of id, so a component's id gives its owner. An explicit
      // "component" is refused because it would have no effect.
      if (v.contains("component")) return Fail(Key(path, "component"), "an object field takes no component");
      *static_cast<GameObject**>(slot) = t.object;
      return true;
    }
    // An id that names a component selects exactly that one. An id that names an object selects
    // its first component that the field accepts, narrowed by "component" if given, which helps
    // when several would fit.
    case FieldKind::ComponentRef: {
      if (v.is_null()) {
        type.setComponent(slot, nullptr);
        return true;
      }
      Target t;
      if (!ReadRef(v, path, t)) return false;
      const std::string want = ComponentRegistry::TypeName(type);
      const std::string id = v["ref"].get<std::string>();
      const ComponentType* named = nullptr;
      if (v.contains("component")) {
        const Json& c = v["component"];
        if (!c.is_string()) return Expect(c, Key(path, "component"), "a component type name");
        named = ComponentRegistry::Find(c.get<std::string>());
        if (!named) return Fail(Key(path, "component"), "unknown component type '" + c.get<std::string>() + "'");
      }
      Component* chosen = nullptr;
      if (t.component) {
        const ComponentType* actual = ComponentRegistry::Of(*t.component);
        // Two conditions: the type asked for in the file, if any, and what the field can hold. An
        // exact id is never swapped for another component on the same object that would fit.
        if ((named && actual != named) || !type.accepts(t.component))
          return Fail(path, "'" + id + "' is a " + actual->name + ", expected " + (named ? named->name : want));
        chosen = t.component;
      } else {
        for (const auto& c : t.object->components()) {
          if (named && ComponentRegistry::Of(*c) != named) continue;
          if (type.accepts(c.get())) {
            chosen = c.get();
            break;
          }
        }
        if (!chosen) {
          // Tells two mistakes apart: the object has the named component but this field cannot
          // hold it, or the object does not have it at all.
          if (named) {
            bool present = false;
            for (const auto& c : t.object->components()) present |= ComponentRegistry::Of(*c) == named;
            if (present) return Fail(path, "'" + id + "' has a " + named->name + ", expected " + want);
          }
          return Fail(path, "'" + id + "' has no " + (named ? named->name : want));
        }
      }
      type.setComponent(slot, chosen);
      return true;
    }
    case FieldKind::Template: {
      if (v.is_null()) {
        *static_cast<const Template**>(slot) = nullptr;
        return true;
      }
      std::string file;
      if (v.is_string()) {
        file = v.get<std::string>();
      } else if (v.is_object() && v.contains("template") && v["template"].is_string() && v.size() == 1) {
        file = v["template"].get<std::string>();
      } else {
        return Expect(v, path, "{\"template\": file}");
      }
      std::string why;
      const Template* tpl = Resources::LoadTemplate(file, why);
      if (!tpl) return Fail(path, why);
      *static_cast<const Template**>(slot) = tpl;
      return true;
    }
    case FieldKind::Sprite:
      return ApplyFile(v, slot, path, "a picture path", "missing picture file", &Resources::LoadSprite);
    case FieldKind::Sound:
      return ApplyFile(v, slot, path, "a sound path", "missing sound file", &Resources::LoadAudio);
    // A text names a material file, while an object describes a material in place and makes a new
    // one for each use. Keys left out keep the defaults of Material.
    case FieldKind::Material: {
      if (v.is_null()) {
        *static_cast<Material**>(slot) = nullptr;
        return true;
      }
      if (v.is_string()) {
        Material* m = Resources::LoadMaterial(v.get<std::string>());
        if (!m) return Fail(path, "missing or bad material file '" + v.get<std::string>() + "'");
        *static_cast<Material**>(slot) = m;
        return true;
      }
      if (!v.is_object()) return Expect(v, path, "{\"color\": ..., \"texture\": ...} or a material file");
      if (!CheckKeys(v, path, {"color", "texture"})) return false;
      // Filled as a local first, so a bad colour or texture fails before Resources is asked for a
      // new material.
      Material m;
      if (v.contains("color") && !ReadColor(v["color"], m.color, Key(path, "color"))) return false;
      if (v.contains("texture") &&
          !ApplyValue(v["texture"], *TypeOf<const Sprite*>(), &m.mainTexture, Key(path, "texture")))
        return false;
      Material* made = Resources::NewMaterial();
      *made = m;
      *static_cast<Material**>(slot) = made;
      return true;
    }
    case FieldKind::AnimationGraph:
      return ApplyFile(v, slot, path, "an animation graph file", "missing or bad animation graph",
                       &Resources::LoadAnimationGraph);
    case FieldKind::Bindings:
      return ReadBindings(v, *static_cast<Bindings*>(slot), path);
  }
  // Reached when the kind has no case above, so a newly added FieldKind fails with a path until it
  // is handled here.
  return Fail(path, "field kind not handled");
}

// Line and column of a byte offset, both from 1.
std::string Where(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  const size_t end = std::min(offset, text.size());
  for (size_t i = 0; i + 1 < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// nlohmann's messages start "[json.exception.kind.N] "; the rest is the reason.
std::string Reason(const std::string& what) {
  const size_t bracket = what.find("] ");
  std::string out = bracket == std::string::npos ? what : what.substr(bracket + 2);
  const size_t colon = out.find(": ", out.find("parse error"));
  if (out.starts_with("parse error") && colon != std::string::npos) out = out.substr(colon + 2);
  return out;
}

// Every failure of the parser becomes one error line: a syntax error, and also a number beyond a
// double (1e309), which nlohmann reports as out_of_range and which would otherwise escape and end
// the game, on the background-load thread too.
// The parser keeps the last of two equal keys without a word, so a pasted block that repeats
// "position" would silently win over the first; this reader builds the same document in one pass
// and remembers the first repeated key so the file can be refused. (nlohmann's parse callback
// could see the keys too, but its parser rescans each finished container's parent, which is
// quadratic in a long object list.)
class DuplicateKeyReader {
 public:
  // Writes into out through dom_, so out must outlive the reader. The true makes dom_ throw on
  // errors, which the handlers in ParseText count on.
  explicit DuplicateKeyReader(Json& out) : dom_(out, true) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const std::string& text) { return dom_.number_float(v, text); }
  bool string(std::string& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) {
    // Sets are kept by nesting depth and cleared on reuse. In {"a": [{"b": 1}, {"b": 2}]} both
    // inner objects use the second set, which is emptied in between, so "b" does not count as
    // repeated.
    if (depth_ == keys_.size()) keys_.emplace_back();
    keys_[depth_++].clear();
    return dom_.start_object(n);
  }
  bool key(std::string& k) {
    // insert reports whether the key was new to the innermost open object. Only the first repeat
    // is remembered and parsing goes on, so a syntax error further down is reported in its place.
    if (depth_ > 0 && !keys_[depth_ - 1].insert(k).second && found_.empty()) found_ = k;
    return dom_.key(k);
  }
  bool end_object() {
    // Steps back to the enclosing object's set, which still holds its earlier keys, so a repeat
    // after a nested object is noticed too.
    if (depth_ > 0) --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return dom_.start_array(n); }
  bool end_array() { return dom_.end_array(); }
  template <class Exception>  // the parser's own error type, so the handler above sees its offset
  bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
    return dom_.parse_error(at, token, e);
  }
  const std::string& found() const { return found_; }

 private:
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::vector<std::unordered_set<std::string>> keys_;  // one per open object, reused by depth
  size_t depth_ = 0;
  std::string found_;
};

// On success out holds the document. On every failure it is reset to null and error holds one line
// that starts with the file name.
bool ParseText(std::string_view text, const std::string& file, Json& out, std::string& error) {
  try {
    out = Json();
    DuplicateKeyReader reader(out);
    // The two flags make the parser refuse anything after the document and skip comments inside
    // it.
    Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, true, true);
    if (!reader.found().empty()) {
      error = file + ": invalid JSON: the key \"" + reader.found() + "\" appears twice in one object";
      out = Json();
      return false;
    }
    return true;
  } catch (const Json::parse_error& e) {
    error = file + ": " + Where(text, static_cast<size_t>(e.byte)) + ": invalid JSON: " + Reason(e.what());
  } catch (const Json::exception& e) {
    // No offset comes with these; the message quotes the token, which finds the line.
    std::string where;
    const std::string what = e.what();
    const size_t open = what.find('\''), close = what.rfind('\'');
    if (open != std::string::npos && close > open + 1) {
      // For 1e309 the message quotes '1e309', and its first occurrence in the text gives the
      // position. at counts from 0 and Where from 1, hence the + 1. If the token is not found, the
      // error goes out without a position.
      const size_t at = text.find(std::string_view(what).substr(open + 1, close - open - 1));
      if (at != std::string_view::npos) where = Where(text, at + 1) + ": ";
    }
    error = file + ": " + where + "invalid JSON: " + Reason(what);
  } catch (const std::exception& e) {
    error = file + ": invalid JSON: " + e.what();
  }
  out = Json();
  return false;
}

bool ParseFile(const std::string& file, Json& out, std::string& error) {
  std::string text, why;
  if (!detail::ReadText(FileOnDisk(file), text, &why)) {
    error = file + ": cannot read the file: " + why;
    return false;
  }
  return ParseText(text, file, out, error);
}

// "scenes/town.json" gives "town", the scene's name when the caller sets none.
std::string StemOf(const std::string& file) { return std::filesystem::path(file).stem().string(); }

// Whatever is thrown while building is reported against the file, as a failed check is.
bool RunBuilder(Builder& b, const Json& doc, bool isTemplate, const std::string& file, std::string& error) {
  // There are two sources of error text: the builder's own message, which already names the file,
  // and an exception's, which gets the file put in front here.
  bool ok = false;
  try {
    ok = b.Run(doc, isTemplate);
  } catch (const std::exception& e) {
    error = file + ": " + e.what();
    return false;
  }
  if (!ok) error = b.error();
  return ok;
}

// On failure the half-built scene is destroyed with the unique_ptr, so the caller gets a whole
// scene or null.
std::unique_ptr<Scene> BuildScene(const Json& doc, const std::string& file, const std::string& name,
                                  std::string& error) {
  auto scene = std::make_unique<Scene>(name, true);
  Builder b(file, *scene);
  if (!RunBuilder(b, doc, false, file, error)) return nullptr;
  return scene;
}

}  // namespace

// Reads the file into a document without creating objects or loading the resources it names; that
// work is left to Build. Returns null with error set if the file cannot be read or is not valid
// JSON.
std::shared_ptr<const SceneLoader::Parsed> SceneLoader::Parse(const std::string& file, std::string& error,
                                                              std::string sceneName) {
  auto parsed = std::make_shared<Parsed>();
  if (!ParseFile(file, parsed->doc, error)) return nullptr;
  parsed->file = file;
  parsed->sceneName = sceneName.empty() ? StemOf(file) : std::move(sceneName);
  return parsed;
}

std::unique_ptr<Scene> SceneLoader::Build(const Parsed& parsed, std::string& error) {
  return BuildScene(parsed.doc, parsed.file, parsed.sceneName, error);
}

std::unique_ptr<Scene> SceneLoader::Load(const std::string& file, std::string& error) {
  auto parsed = Parse(file, error);
  return parsed ? Build(*parsed, error) : nullptr;
}

// fileForErrors is not opened. It appears in messages, and its stem becomes the scene's name.
std::unique_ptr<Scene> SceneLoader::LoadText(std::string_view json, const std::string& fileForErrors,
                                             std::string& error) {
  Json doc;
  if (!ParseText(json, fileForErrors, doc, error)) return nullptr;
  return BuildScene(doc, fileForErrors, StemOf(fileForErrors), error);
}

std::unique_ptr<Template> SceneLoader::LoadTemplate(const std::string& file, std::string& error) {
  Json doc;
  if (!ParseFile(file, doc, error)) return nullptr;
  auto tpl = std::make_unique<Template>();
  tpl->path_ = file;
  // The template keeps its objects in a scene of its own, so root_ stays valid for as long as
  // holder_ lives.
  tpl->holder_ = std::make_unique<Scene>(file, false);
  Builder b(file, *tpl->holder_);
  if (!RunBuilder(b, doc, true, file, error)) return nullptr;
  tpl->root_ = b.root();
  // Counts the objects of nested placements too, which the limit check in CreateEntry needs in
  // order to add up real sizes.
  tpl->objectCount_ = tpl->holder_->objects().size();
  // The builder's ids point at this template's own objects, which are of no use for a copy. They
  // are stored as positions, which CreateEntry follows again in each copy it places.
  for (const auto& [id, target] : b.ids()) {
    Template::Id where;
    // Walks from the object up to the root and inserts at the front, so the path reads from the
    // root down: index 0 is found first, then 2 goes before it, giving {2, 0}. The walk ends
    // because Run allowed only one root, and the root's own path is empty.
    for (const Transform* t = &target.object->transform(); t != &tpl->root_->transform(); t = t->parent())
      where.path.insert(where.path.begin(), static_cast<unsigned>(t->GetSiblingIndex()));
    if (target.component) {
      const auto& comps = target.object->components();
      // Stored as an index into the component list for the same reason as the path. It stays at
      // its default for an id that names an object.
      for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == target.component) where.component = static_cast<int>(i);
    }
    tpl->ids_.emplace(id, std::move(where));
  }
  return tpl;
}

}  // namespace pt
