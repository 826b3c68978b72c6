#pragma once
// What the mapping knows of one record class, in place of runtime introspection: its name, its superclass,
// the properties it declares itself (in declaration order), how to make an instance and its companion
// classes. A record class defines one, once, and returns it from a static recordClass():
//
//   const KSPersistenceClass& KNChatPushItem::recordClass() {
//       static base::NoDestructor<const KSPersistenceClass> cls(
//           KSPersistenceClass::of<KNChatPushItem>("KNChatPushItem")
//               .property("roomIdOrUserId", &KNChatPushItem::roomIdOrUserId, &KNChatPushItem::setRoomIdOrUserId)
//               .property("isMuc", &KNChatPushItem::isMuc, &KNChatPushItem::setIsMuc)
//               .property("isPushOn", &KNChatPushItem::isPushOn, &KNChatPushItem::setIsPushOn));
//       return *cls;
//   }
//   const KSPersistenceClass& objectClass() const override { return recordClass(); }
//
// A property's column follows its C++ type: integers and bool INTEGER, float and double REAL, std::string
// TEXT, base::Bytes "blob". A property of any other type (a date, an array, an object), a read-only one (a
// getter without a setter) and a transient one get no column. Classes are compared by identity, so a class
// object must live for the whole program, past the static destructors that run while the database queues'
// workers may still read it (a function-local base::NoDestructor, as above).

#include "core/Persistence/KSColumnValue.h"
#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class KSPersistenceObject;
class KSPersistenceObjectMateInfo;
class KSPersistenceObjectVersion;
class KSPersistenceObjectProperty;

enum class KSPropertyType {
    Bool,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Float,
    Double,
    String,
    Bytes,
    Object
};

enum class KSPropertyStorage { Stored, Transient };

// One declared property. Getter and setter carry the value as a base::Value; types without a column have
// neither, a read-only property has no setter.
struct KSPropertyDeclaration {
    using Getter = std::function<base::Value(const KSPersistenceObject&)>;
    using Setter = std::function<void(KSPersistenceObject&, const base::Value&)>;
    // A TEXT or a BLOB column read straight from the row, without a Value in between: only a string property
    // takes text and only a bytes property takes a blob, so each has the one it takes.
    using TextSetter = std::function<void(KSPersistenceObject&, std::string_view)>;
    using BytesSetter = std::function<void(KSPersistenceObject&, std::span<const uint8_t>)>;
    // An INTEGER column into a number or bool property, converted as its Value would be; a REAL column into a
    // float or double property.
    using IntegerSetter = std::function<void(KSPersistenceObject&, int64_t)>;
    using RealSetter = std::function<void(KSPersistenceObject&, double)>;
    // The stored value as it binds, seen where the record keeps it, without a Value in between: a data member or
    // a getter that returns a reference or a number. A getter that returns text or bytes by value has none (its
    // getter's Value is bound).
    using Viewer = std::function<KSColumnValue(const KSPersistenceObject&)>;

    std::string name;
    KSPropertyType type = KSPropertyType::Object;
    std::string typeName; // the C++ type, for logs
    Getter getter;
    Setter setter;
    TextSetter textSetter;
    BytesSetter bytesSetter;
    IntegerSetter integerSetter;
    RealSetter realSetter;
    Viewer viewer;
    bool readOnly = false;
    bool transient = false;
};

// How a C++ property type maps to a stored value and back. A stored value of another kind (a column whose
// type disagrees with the class, or NULL) does not convert, and the property keeps its initial value.
template <class V> struct KSPropertyCodec {
    static constexpr KSPropertyType type() {
        if constexpr (std::is_same_v<V, bool>) {
            return KSPropertyType::Bool;
        } else if constexpr (std::is_integral_v<V>) {
            constexpr bool isSigned = std::is_signed_v<V>;
            if constexpr (sizeof(V) == 1) {
                return isSigned ? KSPropertyType::Int8 : KSPropertyType::UInt8;
            } else if constexpr (sizeof(V) == 2) {
                return isSigned ? KSPropertyType::Int16 : KSPropertyType::UInt16;
            } else if constexpr (sizeof(V) == 4) {
                return isSigned ? KSPropertyType::Int32 : KSPropertyType::UInt32;
            } else {
                return isSigned ? KSPropertyType::Int64 : KSPropertyType::UInt64;
            }
        } else if constexpr (std::is_same_v<V, float>) {
            return KSPropertyType::Float;
        } else if constexpr (std::is_floating_point_v<V>) {
            return KSPropertyType::Double;
        } else if constexpr (std::is_same_v<V, std::string>) {
            return KSPropertyType::String;
        } else if constexpr (std::is_same_v<V, base::Bytes>) {
            return KSPropertyType::Bytes;
        } else {
            return KSPropertyType::Object;
        }
    }
    static constexpr bool stored = type() != KSPropertyType::Object;

    static base::Value toValue(const V& value) {
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
            // The bits of an unsigned 64-bit value above the signed range survive the trip through INTEGER.
            return base::Value(static_cast<int64_t>(value));
        } else {
            return base::Value(value);
        }
    }

    // What toValue gives, seen in place: the same kind and number, the text or bytes uncopied.
    static KSColumnValue view(const V& value) {
        if constexpr (std::is_same_v<V, bool>) {
            return KSColumnValue::integer(value ? 1 : 0);
        } else if constexpr (std::is_integral_v<V>) {
            return KSColumnValue::integer(static_cast<int64_t>(value));
        } else if constexpr (std::is_floating_point_v<V>) {
            return KSColumnValue::real(static_cast<double>(value));
        } else if constexpr (std::is_same_v<V, std::string>) {
            return KSColumnValue::text(value);
        } else {
            return KSColumnValue::blob(value);
        }
    }

    // What fromValue gives for an integer value, for the number and bool types.
    static V fromInteger(int64_t number) {
        if constexpr (std::is_same_v<V, bool>) {
            return number != 0;
        } else if constexpr (std::is_integral_v<V>) {
            return static_cast<V>(number);
        } else {
            return static_cast<V>(static_cast<double>(number));
        }
    }

    static base::Result<V> fromValue(const base::Value& value) {
        const auto wrongType = [] { return base::fail(base::kFormatDomain, 0, "a stored value of another type"); };
        if constexpr (std::is_same_v<V, bool>) {
            const auto flag = value.asBool();
            return flag ? base::Result<V>(*flag) : wrongType();
        } else if constexpr (std::is_integral_v<V>) {
            const auto number = value.asInt64();
            return number ? base::Result<V>(static_cast<V>(*number)) : wrongType();
        } else if constexpr (std::is_floating_point_v<V>) {
            const auto number = value.asDouble();
            return number ? base::Result<V>(static_cast<V>(*number)) : wrongType();
        } else if constexpr (std::is_same_v<V, std::string>) {
            const auto text = value.asString();
            return text ? base::Result<V>(std::string(*text)) : wrongType();
        } else {
            return value.isBytes() ? base::Result<V>(value.asBytes()) : wrongType();
        }
    }
};

std::string KSPropertyTypeName(KSPropertyType type);

class KSPersistenceClass {
public:
    using Factory = std::function<std::shared_ptr<KSPersistenceObject>()>;
    using DescriptorFactory = std::function<std::shared_ptr<KSPersistenceObjectProperty>(const KSPersistenceClass&)>;

    // The record class T, derived from the record class Super; instances are made by T's default constructor.
    template <class T, class Super = KSPersistenceObject> static KSPersistenceClass of(std::string name) {
        static_assert(std::is_base_of_v<Super, T>, "a record class derives from its superclass");
        return KSPersistenceClass(std::move(name), &Super::recordClass(), [] { return std::make_shared<T>(); });
    }
    // superclass: none for the root of the records.
    KSPersistenceClass(std::string name, const KSPersistenceClass* superclass, Factory factory);

    const std::string& name() const { return name_; }
    const KSPersistenceClass* superclass() const { return superclass_; }
    // The properties this class declares itself, in declaration order.
    const std::vector<KSPropertyDeclaration>& properties() const { return properties_; }
    // A new instance in its initial state (pk 0).
    std::shared_ptr<KSPersistenceObject> create() const { return factory_(); }

    // Companions; a class that names none has its superclass's.
    std::shared_ptr<const KSPersistenceObjectMateInfo> mateInfoClass() const;
    std::shared_ptr<const KSPersistenceObjectVersion> versionClass() const;
    // The descriptor class to use for this class; empty means KSPersistenceObjectProperty.
    DescriptorFactory customProperty() const;

    // --- Declaring -------------------------------------------------------------------------------------------

    // A read-write property through a getter and a setter.
    template <class T, class R, class P>
    KSPersistenceClass& property(std::string name, R (T::*getter)() const, void (T::*setter)(P),
                                 KSPropertyStorage storage = KSPropertyStorage::Stored) {
        using V = std::remove_cvref_t<R>;
        auto& declaration = declare<V>(std::move(name), storage);
        if constexpr (KSPropertyCodec<V>::stored) {
            declaration.getter = getterOf<T, V>(getter);
            declaration.viewer = viewerOf<T, V>(getter);
            declaration.setter = [setter](KSPersistenceObject& object, const base::Value& value) {
                if (auto converted = KSPropertyCodec<V>::fromValue(value)) {
                    (static_cast<T&>(object).*setter)(std::move(*converted));
                }
            };
            if constexpr (std::is_arithmetic_v<V>) {
                declaration.integerSetter = [setter](KSPersistenceObject& object, int64_t number) {
                    (static_cast<T&>(object).*setter)(KSPropertyCodec<V>::fromInteger(number));
                };
                if constexpr (std::is_floating_point_v<V>) {
                    declaration.realSetter = [setter](KSPersistenceObject& object, double number) {
                        (static_cast<T&>(object).*setter)(static_cast<V>(number));
                    };
                }
            } else if constexpr (std::is_same_v<V, std::string>) {
                declaration.textSetter = [setter](KSPersistenceObject& object, std::string_view text) {
                    (static_cast<T&>(object).*setter)(std::string(text));
                };
            } else if constexpr (std::is_same_v<V, base::Bytes>) {
                declaration.bytesSetter = [setter](KSPersistenceObject& object, std::span<const uint8_t> bytes) {
                    (static_cast<T&>(object).*setter)(base::Bytes(bytes.begin(), bytes.end()));
                };
            }
        }
        return *this;
    }

    // A read-only property: declared, but it gets no column.
    template <class T, class R>
    KSPersistenceClass& property(std::string name, R (T::*getter)() const,
                                 KSPropertyStorage storage = KSPropertyStorage::Stored) {
        using V = std::remove_cvref_t<R>;
        auto& declaration = declare<V>(std::move(name), storage);
        declaration.readOnly = true;
        if constexpr (KSPropertyCodec<V>::stored) {
            declaration.getter = getterOf<T, V>(getter);
            declaration.viewer = viewerOf<T, V>(getter);
        }
        return *this;
    }

    // A read-write property held in a public data member.
    template <class T, class V>
    KSPersistenceClass& field(std::string name, V T::*member, KSPropertyStorage storage = KSPropertyStorage::Stored) {
        auto& declaration = declare<V>(std::move(name), storage);
        if constexpr (KSPropertyCodec<V>::stored) {
            declaration.getter = [member](const KSPersistenceObject& object) {
                return KSPropertyCodec<V>::toValue(static_cast<const T&>(object).*member);
            };
            declaration.viewer = [member](const KSPersistenceObject& object) {
                return KSPropertyCodec<V>::view(static_cast<const T&>(object).*member);
            };
            declaration.setter = [member](KSPersistenceObject& object, const base::Value& value) {
                if (auto converted = KSPropertyCodec<V>::fromValue(value)) {
                    static_cast<T&>(object).*member = std::move(*converted);
                }
            };
            if constexpr (std::is_arithmetic_v<V>) {
                declaration.integerSetter = [member](KSPersistenceObject& object, int64_t number) {
                    static_cast<T&>(object).*member = KSPropertyCodec<V>::fromInteger(number);
                };
                if constexpr (std::is_floating_point_v<V>) {
                    declaration.realSetter = [member](KSPersistenceObject& object, double number) {
                        static_cast<T&>(object).*member = static_cast<V>(number);
                    };
                }
            } else if constexpr (std::is_same_v<V, std::string>) {
                declaration.textSetter = [member](KSPersistenceObject& object, std::string_view text) {
                    (static_cast<T&>(object).*member).assign(text);
                };
            } else if constexpr (std::is_same_v<V, base::Bytes>) {
                declaration.bytesSetter = [member](KSPersistenceObject& object, std::span<const uint8_t> bytes) {
                    (static_cast<T&>(object).*member).assign(bytes.begin(), bytes.end());
                };
            }
        }
        return *this;
    }

    KSPersistenceClass& withMateInfo(std::shared_ptr<const KSPersistenceObjectMateInfo> mateInfo);
    KSPersistenceClass& withVersion(std::shared_ptr<const KSPersistenceObjectVersion> version);
    KSPersistenceClass& withCustomProperty(DescriptorFactory factory);

private:
    template <class V> KSPropertyDeclaration& declare(std::string name, KSPropertyStorage storage) {
        KSPropertyDeclaration& declaration = properties_.emplace_back();
        declaration.name = std::move(name);
        declaration.type = KSPropertyCodec<V>::type();
        declaration.typeName = KSPropertyTypeName(declaration.type);
        declaration.transient = storage == KSPropertyStorage::Transient;
        return declaration;
    }

    // The first class up the chain that sets the member gives its value.
    template <class M> M inherited(M KSPersistenceClass::*member) const;

    template <class T, class V, class R> static KSPropertyDeclaration::Getter getterOf(R (T::*getter)() const) {
        return [getter](const KSPersistenceObject& object) {
            return KSPropertyCodec<V>::toValue((static_cast<const T&>(object).*getter)());
        };
    }

    // A text or bytes getter that returns a copy would leave its view dangling: its Value is bound instead.
    template <class T, class V, class R> static KSPropertyDeclaration::Viewer viewerOf(R (T::*getter)() const) {
        if constexpr (std::is_reference_v<R> || std::is_arithmetic_v<V>) {
            return [getter](const KSPersistenceObject& object) {
                return KSPropertyCodec<V>::view((static_cast<const T&>(object).*getter)());
            };
        } else {
            return {};
        }
    }

    std::string name_;
    const KSPersistenceClass* superclass_ = nullptr;
    Factory factory_;
    std::vector<KSPropertyDeclaration> properties_;
    std::shared_ptr<const KSPersistenceObjectMateInfo> mateInfo_;
    std::shared_ptr<const KSPersistenceObjectVersion> version_;
    DescriptorFactory customProperty_;
};
