#pragma once
// Scene data: every component type describes its fields and bindable operations once, next to its
// class, and the loader builds scenes and templates from JSON with that description.
//
//   PT_COMPONENT(MenuManager) {
//     t.field("priceV", &MenuManager::priceV);
//     t.field("UnlockItemPannel", &MenuManager::UnlockItemPannel);
//     t.op("GetItem", &MenuManager::GetItem);
//     t.statics([] { MenuManager::buySystem.Clear(); MenuManager::Instance = nullptr; });
//   }
//
// Field C++ types and their JSON forms:
//   bool, int, float, std::string        true / 3 / 0.5 / "text"
//   Vector2, Vector3, Color              [x, y] / [x, y, z] / "#rrggbb[aa]" or [r, g, b(, a)]
//   Quaternion                           [x, y, z, w] or {"euler": [x, y, z]}
//   registered enum                      "Name"
//   std::vector<T>                       [ ... ]
//   registered record                    { "field": ... }
//   GameObject*                          {"ref": "id"} or null
//   T* (T a Component)                   {"ref": "id", "component": "Type"} or null (Type optional)
//   Template*                            {"template": "templates/coin.json"}
//   Sprite*, AudioClip*                  "Sprites/coins" / "Sounds/bell"
//   Material*                            {"color": "#ffccdd", "texture": "Sprites/stripes"}
//   AnimationGraph*                      "Animations/player.json"
//   Bindings                             [{"target": "id", "call": "MenuManager.GetItem", "args": [300]}]
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

class AnimationGraph;  // platform/animation.h

// ---- Resources ------------------------------------------------------------------------------

// A picture shipped with the game, found by its path under content/ ("Sprites/coins" finds
// content/Sprites/coins.png, or the build's rasterised copy of content/Sprites/coins.svg).
class Sprite {
 public:
  const std::string& path() const { return path_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& file() const { return file_; }  // the decodable file on disk
  // RGBA8 pixels, decoded on first use (the headless backend never asks).
  const std::vector<unsigned char>& pixels() const;

 private:
  friend class Resources;
  std::string path_, file_;
  int width_ = 0, height_ = 0;
  mutable std::vector<unsigned char> pixels_;
  mutable bool decoded_ = false;
};

class AudioClip {
 public:
  const std::string& path() const { return path_; }
  const std::string& file() const { return file_; }
  float length() const { return length_; }

 private:
  friend class Resources;
  std::string path_, file_;
  float length_ = 0;
};

struct Material {
  Color color = Color::white();
  const Sprite* mainTexture = nullptr;
};

// A copyable scene fragment. Its objects live outside every playing scene and are never told
// anything; Scene::Instantiate(*tpl->root()) makes an independent live copy.
class Template {
 public:
  GameObject* root() const { return root_; }
  const std::string& path() const { return path_; }
  // Where an id of the template's file sits: child indices from the root down, and the index
  // of the component among its object's components when the id names one (-1 otherwise). A
  // scene placing the template as "coin" reaches the inner id "shine" as "coin/shine".
  struct Id {
    std::vector<unsigned> path;
    int component = -1;
  };
  const std::unordered_map<std::string, Id>& ids() const { return ids_; }
  size_t objectCount() const { return objectCount_; }  // the objects one placement makes

 private:
  friend class SceneLoader;
  size_t objectCount_ = 0;
  std::string path_;
  std::unique_ptr<Scene> holder_;
  GameObject* root_ = nullptr;
  std::unordered_map<std::string, Id> ids_;
};

class Resources {
 public:
  // Cached for the life of the app; nullptr (with a trace line) when there is no such file.
  static const Sprite* LoadSprite(std::string_view path);
  static const AudioClip* LoadAudio(std::string_view path);
  static const Template* LoadTemplate(std::string_view path);  // errors are logged
  // The same, handing the reason back instead of logging it (the loader nests it in its own).
  static const Template* LoadTemplate(std::string_view path, std::string& error);
  static const AnimationGraph* LoadAnimationGraph(std::string_view path);
  // The animation layer supplies the reader; until it does, graphs do not load.
  using AnimationGraphReader = std::function<std::shared_ptr<const AnimationGraph>(
      std::string_view text, const std::string& fileForErrors, std::string& error)>;
  static void SetAnimationGraphReader(AnimationGraphReader reader);
  // A shared material described in content/<path>.json ({"color": ..., "texture": ...}).
  static Material* LoadMaterial(std::string_view path);
  // A material owned by the app's material pool (inline material fields get one each).
  static Material* NewMaterial();
  // The file a content path names, trying the given extensions and then the build's rasterised
  // copies of SVG pictures; empty when there is none.
  static std::string FindFile(std::string_view path, std::initializer_list<const char*> extensions);
  // The content folder (PT_CONTENT_DIR unless --content-dir or PT_CONTENT set it).
  static const std::string& ContentDir();
  static void SetContentDir(std::string dir);
  static std::string ResolvePath(std::string_view relative);  // ContentDir() + "/" + relative
};

// ---- Values, operations and bindings --------------------------------------------------------

// The argument of a bindable operation: from scene data, a script, or call-by-name.
struct Value {
  enum class Kind { None, Bool, Int, Float, Text };
  Kind kind = Kind::None;
  bool b = false;
  int i = 0;
  float f = 0;
  std::string text;

  static Value Bool(bool v);
  static Value Int(int v);
  static Value Float(float v);
  static Value Text(std::string v);
  std::string ToString() const;  // as a script would write it: 3, 0.5, true, "text"
};

// One entry of a button's or event's list: call `operation` of `component` on `target`.
struct Binding {
  GameObject* target = nullptr;
  std::string component;  // type name; empty: every component of the target that offers it
  std::string operation;
  std::vector<Value> args;
  // Set by SetTarget (the loader and copies use it), so a target destroyed since is noticed
  // rather than followed; code that fills `target` directly is trusted as it is.
  ObjectRef targetRef;
  bool tracked = false;
  void SetTarget(GameObject* o) {
    target = o;
    targetRef = ObjectRef(o);
    tracked = true;
  }
  GameObject* Target() const { return tracked ? targetRef.get() : target; }
};

class Bindings {
 public:
  std::vector<Binding> items;
  void Invoke() const;  // in order; a missing target or operation is a trace line, not a stop
  bool empty() const { return items.empty(); }
};

// ---- Type descriptions ----------------------------------------------------------------------

enum class FieldKind {
  Bool, Int, Float, Text, Vector2, Vector3, Quaternion, Color, Enum, List, Record,
  ObjectRef, ComponentRef, Template, Sprite, Sound, Material, AnimationGraph, Bindings,
};

struct RecordType;
struct EnumType;

// How one C++ type is read, copied and shown. Made once per type by TypeOf<T>().
struct FieldType {
  FieldKind kind;
  std::string name;                       // "int", "Vector3", "LvlItems", "Image", ...
  const FieldType* element = nullptr;     // List
  const RecordType* record = nullptr;     // Record
  const EnumType* enumType = nullptr;     // Enum
  // ComponentRef: does this component fit the slot; store it (pointer casts may adjust).
  const std::type_info* cppType = nullptr;  // ComponentRef: the slot's class
  bool (*accepts)(const Component*) = nullptr;
  void (*setComponent)(void* slot, Component* c) = nullptr;
  Component* (*getComponent)(const void* slot) = nullptr;
  // List access.
  size_t (*size)(const void* list) = nullptr;
  void (*resize)(void* list, size_t n) = nullptr;
  void* (*at)(void* list, size_t i) = nullptr;
  // Enum access, through its underlying int.
  int (*getEnum)(const void* slot) = nullptr;
  void (*setEnum)(void* slot, int v) = nullptr;
  // Copies a value, mapping references into a copied hierarchy.
  void (*copy)(const void* from, void* to, const CloneMap& map) = nullptr;
};

struct FieldInfo {
  std::string name;
  const FieldType* type = nullptr;
  std::function<void*(void*)> address;  // the field inside its owner
};

struct OpInfo {
  std::string name;
  std::vector<Value::Kind> args;  // Bool, Int, Float, Text
  std::function<void(Component&, const std::vector<Value>&)> call;
};

struct RecordType {
  std::string name;
  std::vector<FieldInfo> fields;
  const FieldInfo* Field(std::string_view name) const;
};

struct EnumType {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
  bool Parse(std::string_view text, int& out) const;
  const std::string* NameOf(int v) const;
};

struct ComponentType : RecordType {
  std::type_index cppType = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<OpInfo> ops;
  std::vector<void (*)()> staticResets;  // class-wide state, reset on an app restart
  const OpInfo* Op(std::string_view name) const;  // the first registration of that name
  // The first registration of that name that these arguments fit (overloads by count or kind).
  const OpInfo* Op(std::string_view name, const std::vector<Value>& args) const;
};

class ComponentRegistry {
 public:
  static void Add(std::unique_ptr<ComponentType> type);
  static const ComponentType* Find(std::string_view name);
  static const ComponentType* Find(const std::type_index& cppType);
  static const ComponentType* Of(const Component& c);
  static std::vector<const ComponentType*> All();
  static void AddRecord(const RecordType* record);
  static const RecordType* FindRecord(std::string_view name);
  static void AddEnum(const EnumType* e);
  // Runs every registered class-wide reset (an app restart).
  static void ResetStatics();

  // Call `operation` on `c` with arguments converted to the operation's kinds (ints pass as
  // floats, numbers as text where asked). False, with a trace line, when it does not fit.
  static bool Call(Component& c, std::string_view operation, const std::vector<Value>& args);
  // Reads a field (dotted record steps and [i] list steps allowed) as display text.
  static bool ReadField(const Component& c, std::string_view path, std::string& out);
  // Whether arguments can be converted to the operation's kinds as Call would.
  static bool ArgsFit(const OpInfo& op, const std::vector<Value>& args);
  // Follows a field path as ReadField does and tells what the field holds: an object reference
  // fills `obj`; a component reference fills `comp` and its object in `obj`; every field also
  // gives its display text. Unset references leave both null. False when no such field.
  static bool ResolveField(const Component& c, std::string_view path, GameObject*& obj, Component*& comp,
                           std::string& text);
  // The name a field type is known by in messages ("int", "list of Vector3", "Image", ...).
  static std::string TypeName(const FieldType& type);
};

template <typename T>
const FieldType* TypeOf();

namespace detail {
template <typename T>
struct TypeOfImpl;  // specialised in data_types.h
}

// Describes one component type (`t` in PT_COMPONENT) or record (`r` in PT_RECORD).
template <typename T>
class TypeBuilder {
 public:
  explicit TypeBuilder(RecordType& record, ComponentType* component) : record_(record), component_(component) {}

  // Members of a base class are accepted too (an Image describing its Graphic's colour).
  template <typename F, typename B>
    requires std::is_base_of_v<B, T>
  TypeBuilder& field(const char* name, F B::*member) {
    FieldInfo f;
    f.name = name;
    f.type = TypeOf<F>();
    f.address = [member](void* owner) -> void* { return &(static_cast<T*>(owner)->*member); };
    record_.fields.push_back(std::move(f));
    return *this;
  }

  // Operations bound from data: arguments of bool, int, float or text (std::string or
  // std::string_view). An operation returning a Routine is started as a routine of the component.
  template <typename B, typename R, typename... A>
    requires std::is_base_of_v<B, T>
  TypeBuilder& op(const char* name, R (B::*fn)(A...)) {
    return AddOp<R, A...>(name, fn);
  }
  template <typename B, typename R, typename... A>
    requires std::is_base_of_v<B, T>
  TypeBuilder& op(const char* name, R (B::*fn)(A...) const) {
    return AddOp<R, A...>(name, fn);
  }

  TypeBuilder& statics(void (*reset)()) {
    component_->staticResets.push_back(reset);
    return *this;
  }

 private:
  template <typename A>
  static constexpr Value::Kind ArgKind() {
    if constexpr (std::is_same_v<A, bool>) return Value::Kind::Bool;
    else if constexpr (std::is_integral_v<A> || std::is_enum_v<A>) return Value::Kind::Int;
    else if constexpr (std::is_floating_point_v<A>) return Value::Kind::Float;
    else return Value::Kind::Text;
  }
  template <typename A>
  static A Arg(const Value& v) {
    if constexpr (std::is_same_v<A, bool>) return v.b;
    else if constexpr (std::is_enum_v<A>) return static_cast<A>(v.i);
    else if constexpr (std::is_integral_v<A>) return static_cast<A>(v.i);
    else if constexpr (std::is_floating_point_v<A>) return static_cast<A>(v.f);
    else return A(v.text);
  }
  template <typename R, typename... A, typename Fn>
  TypeBuilder& AddOp(const char* name, Fn fn) {
    static_assert(sizeof...(A) <= 6, "at most six arguments");
    OpInfo o;
    o.name = name;
    o.args = {ArgKind<std::decay_t<A>>()...};
    o.call = [fn](Component& c, const std::vector<Value>& v) {
      T& self = static_cast<T&>(c);
      Invoke<R, A...>(self, fn, v, std::index_sequence_for<A...>{});
    };
    component_->ops.push_back(std::move(o));
    return *this;
  }
  template <typename R, typename... A, typename Fn, size_t... I>
  static void Invoke(T& self, Fn fn, const std::vector<Value>& v, std::index_sequence<I...>) {
    if constexpr (std::is_same_v<R, Routine>) {
      self.StartCoroutine((self.*fn)(Arg<std::decay_t<A>>(v[I])...));
    } else {
      (self.*fn)(Arg<std::decay_t<A>>(v[I])...);
    }
  }

  RecordType& record_;
  ComponentType* component_;
};

namespace detail {
template <typename T>
struct ComponentRegistration {
  ComponentRegistration(const char* name, void (*describe)(TypeBuilder<T>&)) {
    auto type = std::make_unique<ComponentType>();
    type->name = name;
    type->cppType = typeid(T);
    type->create = [] { return std::unique_ptr<Component>(new T()); };
    TypeBuilder<T> b(*type, type.get());
    describe(b);
    ComponentRegistry::Add(std::move(type));
  }
};
template <typename T>
struct RecordRegistration {
  RecordRegistration(const char* name, void (*describe)(TypeBuilder<T>&));
};
template <typename T>
struct EnumRegistration {
  EnumRegistration(const char* name, std::vector<std::pair<std::string, T>> values);
};
}  // namespace detail

#define PT_CONCAT_(a, b) a##b
#define PT_CONCAT(a, b) PT_CONCAT_(a, b)

// Registers a component type under its class name: PT_COMPONENT(MenuManager) { t.field(...); }
#define PT_COMPONENT(Type) PT_COMPONENT_NAMED(Type, #Type)
#define PT_COMPONENT_NAMED(Type, Name)                                                         \
  static void PT_CONCAT(ptDescribe_, __LINE__)(::pt::TypeBuilder<Type> & t);                   \
  static const ::pt::detail::ComponentRegistration<Type> PT_CONCAT(ptRegistration_, __LINE__)( \
      Name, &PT_CONCAT(ptDescribe_, __LINE__));                                                \
  static void PT_CONCAT(ptDescribe_, __LINE__)([[maybe_unused]] ::pt::TypeBuilder<Type> & t)

// Registers a plain record used as a field: PT_RECORD(Character::MovementSettings, "MovementSettings") { r.field(...); }
#define PT_RECORD(Type, Name)                                                                  \
  static void PT_CONCAT(ptDescribe_, __LINE__)(::pt::TypeBuilder<Type> & r);                   \
  static const ::pt::detail::RecordRegistration<Type> PT_CONCAT(ptRegistration_, __LINE__)(    \
      Name, &PT_CONCAT(ptDescribe_, __LINE__));                                                \
  static void PT_CONCAT(ptDescribe_, __LINE__)([[maybe_unused]] ::pt::TypeBuilder<Type> & r)

// Registers an enum's names: PT_ENUM(Character::CharacterPosition, "CharacterPosition", {{"normal", ...}});
#define PT_ENUM(Type, Name, ...) \
  static const ::pt::detail::EnumRegistration<Type> PT_CONCAT(ptEnum_, __LINE__)(Name, __VA_ARGS__)

// ---- Loading scenes -------------------------------------------------------------------------

// Builds scenes and templates from JSON files under the content folder (file names are relative
// to it, or absolute). Everything is checked; an error names the file, the JSON path and the
// reason, and nothing is half-built. The format is described in docs/scene-data.md.
class SceneLoader {
 public:
  // Parses and validates; returns nullptr and fills `error` on failure. The scene is not awake.
  static std::unique_ptr<Scene> Load(const std::string& file, std::string& error);
  static std::unique_ptr<Scene> LoadText(std::string_view json, const std::string& fileForErrors,
                                         std::string& error);
  static std::unique_ptr<Template> LoadTemplate(const std::string& file, std::string& error);

  // The two halves of Load, for background loading: reading and parsing may run on any thread;
  // building touches the registry and resource caches and must run on the main loop.
  struct Parsed;
  // The scene is named `sceneName`, or after the file's stem when that is empty.
  static std::shared_ptr<const Parsed> Parse(const std::string& file, std::string& error,
                                             std::string sceneName = "");
  static std::unique_ptr<Scene> Build(const Parsed& parsed, std::string& error);
};

}  // namespace pt

#include "platform/data_types.h"
