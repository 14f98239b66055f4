#pragma once
// How each field C++ type is described to the loader: TypeOf<T>() gives one FieldType per type,
// made on first use. Records and enums get their names and members when their PT_RECORD /
// PT_ENUM registration runs, which may be before or after a component first names the type
// (static initialisers run in no fixed order across files), so those descriptions are filled
// in place rather than created by the registration.
//
// Included at the end of data.h; not meant to be included on its own.
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace pt {

namespace detail {

template <typename T>
void CopyPlain(const void* from, void* to, const CloneMap&) {
  *static_cast<T*>(to) = *static_cast<const T*>(from);
}

template <typename T>
FieldType* MakeType(FieldKind kind, const char* name) {
  static FieldType t{kind, name};
  t.copy = &CopyPlain<T>;
  return &t;
}

// Records copy member by member so references inside them are remapped too.
void CopyRecordFields(const RecordType& record, const void* from, void* to, const CloneMap& map);
void CopyBindings(const void* from, void* to, const CloneMap& map);

template <typename T>
void CopyRecord(const void* from, void* to, const CloneMap& map) {
  const RecordType* r = TypeOf<T>()->record;
  if (r) {
    CopyRecordFields(*r, from, to, map);
  } else if constexpr (std::is_copy_assignable_v<T>) {
    *static_cast<T*>(to) = *static_cast<const T*>(from);
  }
}

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
struct TypeOfImpl {
  // Anything not named below is a record: a plain struct registered with PT_RECORD.
  static_assert(std::is_class_v<T> && !std::is_base_of_v<Component, T>,
                "field type has no scene-data description");
  static FieldType* Get() {
    static FieldType* t = [] {
      static FieldType f{FieldKind::Record, ""};
      f.copy = &CopyRecord<T>;
      return &f;
    }();
    return t;
  }
};

template <typename T>
  requires std::is_enum_v<T>
struct TypeOfImpl<T> {
  static FieldType* Get() {
    static FieldType* t = [] {
      static FieldType f{FieldKind::Enum, ""};
      f.copy = &CopyPlain<T>;
      f.getEnum = [](const void* slot) { return static_cast<int>(*static_cast<const T*>(slot)); };
      f.setEnum = [](void* slot, int v) { *static_cast<T*>(slot) = static_cast<T>(v); };
      return &f;
    }();
    return t;
  }
};

#define PT_PLAIN_TYPE(Cpp, Kind, Name)                                       \
  template <>                                                                \
  struct TypeOfImpl<Cpp> {                                                   \
    static FieldType* Get() {                                                \
      static FieldType* t = MakeType<Cpp>(FieldKind::Kind, Name);            \
      return t;                                                              \
    }                                                                        \
  };
PT_PLAIN_TYPE(bool, Bool, "bool")
PT_PLAIN_TYPE(int, Int, "int")
PT_PLAIN_TYPE(float, Float, "float")
PT_PLAIN_TYPE(std::string, Text, "text")
PT_PLAIN_TYPE(Vector2, Vector2, "Vector2")
PT_PLAIN_TYPE(Vector3, Vector3, "Vector3")
PT_PLAIN_TYPE(Quaternion, Quaternion, "Quaternion")
PT_PLAIN_TYPE(Color, Color, "Color")
// Resources are shared and never owned by the field, so copies share the pointer.
PT_PLAIN_TYPE(const Template*, Template, "template")
PT_PLAIN_TYPE(Template*, Template, "template")
PT_PLAIN_TYPE(const Sprite*, Sprite, "sprite")
PT_PLAIN_TYPE(Sprite*, Sprite, "sprite")
PT_PLAIN_TYPE(const AudioClip*, Sound, "sound")
PT_PLAIN_TYPE(AudioClip*, Sound, "sound")
PT_PLAIN_TYPE(Material*, Material, "material")
PT_PLAIN_TYPE(const Material*, Material, "material")
PT_PLAIN_TYPE(const AnimationGraph*, AnimationGraph, "animation graph")
PT_PLAIN_TYPE(AnimationGraph*, AnimationGraph, "animation graph")
#undef PT_PLAIN_TYPE

template <>
struct TypeOfImpl<GameObject*> {
  static FieldType* Get() {
    static FieldType* t = [] {
      static FieldType f{FieldKind::ObjectRef, "object"};
      f.copy = [](const void* from, void* to, const CloneMap& map) {
        *static_cast<GameObject**>(to) = map.Map(*static_cast<GameObject* const*>(from));
      };
      return &f;
    }();
    return t;
  }
};

template <typename C>
  requires std::is_base_of_v<Component, C>
struct TypeOfImpl<C*> {
  static FieldType* Get() {
    static FieldType* t = [] {
      static FieldType f{FieldKind::ComponentRef, ""};
      f.cppType = &typeid(C);
      f.accepts = [](const Component* c) { return c == nullptr || dynamic_cast<const C*>(c) != nullptr; };
      f.setComponent = [](void* slot, Component* c) { *static_cast<C**>(slot) = dynamic_cast<C*>(c); };
      f.getComponent = [](const void* slot) -> Component* { return *static_cast<C* const*>(slot); };
      f.copy = [](const void* from, void* to, const CloneMap& map) {
        C* original = *static_cast<C* const*>(from);
        *static_cast<C**>(to) = original ? dynamic_cast<C*>(map.Map(static_cast<Component*>(original))) : nullptr;
      };
      return &f;
    }();
    return t;
  }
};

template <typename E>
struct TypeOfImpl<std::vector<E>> {
  static_assert(!std::is_same_v<E, bool>, "use std::vector<int> for a list of flags");
  static FieldType* Get() {
    static FieldType* t = [] {
      static FieldType f{FieldKind::List, "list"};
      f.element = TypeOf<E>();
      f.size = [](const void* list) { return static_cast<const std::vector<E>*>(list)->size(); };
      f.resize = [](void* list, size_t n) { static_cast<std::vector<E>*>(list)->resize(n); };
      f.at = [](void* list, size_t i) -> void* { return &(*static_cast<std::vector<E>*>(list))[i]; };
      f.copy = [](const void* from, void* to, const CloneMap& map) {
        const auto& a = *static_cast<const std::vector<E>*>(from);
        auto& b = *static_cast<std::vector<E>*>(to);
        b.resize(a.size());
        const FieldType* e = TypeOf<E>();
        for (size_t i = 0; i < a.size(); ++i) e->copy(&a[i], &b[i], map);
      };
      return &f;
    }();
    return t;
  }
};

template <>
struct TypeOfImpl<Bindings> {
  static FieldType* Get() {
    static FieldType* t = [] {
      static FieldType f{FieldKind::Bindings, "bindings"};
      f.copy = &CopyBindings;
      return &f;
    }();
    return t;
  }
};

template <typename T>
RecordRegistration<T>::RecordRegistration(const char* name, void (*describe)(TypeBuilder<T>&)) {
  auto* record = new RecordType();  // lives for the app, like every registration
  record->name = name;
  TypeBuilder<T> b(*record, nullptr);
  describe(b);
  FieldType* f = TypeOfImpl<T>::Get();
  f->name = name;
  f->record = record;
  ComponentRegistry::AddRecord(record);
}

template <typename T>
EnumRegistration<T>::EnumRegistration(const char* name, std::vector<std::pair<std::string, T>> values) {
  auto* e = new EnumType();
  e->name = name;
  for (auto& [n, v] : values) e->values.emplace_back(n, static_cast<int>(v));
  FieldType* f = TypeOfImpl<T>::Get();
  f->name = name;
  f->enumType = e;
  ComponentRegistry::AddEnum(e);
}

}  // namespace detail

template <typename T>
const FieldType* TypeOf() {
  return detail::TypeOfImpl<std::remove_cv_t<T>>::Get();
}

}  // namespace pt
