#ifndef KCLASSINFO_H
#define KCLASSINFO_H

#include <cstdint>
#include <type_traits>

class KAnyObject;

// The static record of a registered class. Each class's unit fills one, constructs the class's
// prototype and registers the record by class number.
struct KClassInfo {
    const char* name;
    int16_t classNumber;
    KAnyObject* prototype;   // makes new objects of the class; null for an abstract class
    const KClassInfo* base;  // the direct base class's record; null only for KAnyObject
    const KClassInfo* root;  // KAnyObject's record; null in KAnyObject's own

    // 1 when this class is the given class or derives from it.
    int IsKindOf(int baseClassNumber) const;
};

// Registers a record while statics are constructed.
class KClassRegistrar {
public:
    explicit KClassRegistrar(const KClassInfo* record);
};

// In the class body, before the first access specifier:
#define K_DECLARE_CLASS(Class)                                                                     \
public:                                                                                            \
    static const KClassInfo classInfo;                                                             \
    int16_t GetClassID() const override { return classInfo.classNumber; }                         \
    const char* GetClassName() const override { return classInfo.name; }                          \
    KAnyObject* CreateObject() const override { return new Class; }

// For a class that cannot be instantiated: it is registered, of its kind, and creates nothing.
#define K_DECLARE_ABSTRACT_CLASS(Class)                                                            \
public:                                                                                            \
    static const KClassInfo classInfo;                                                             \
    int16_t GetClassID() const override { return classInfo.classNumber; }                         \
    const char* GetClassName() const override { return classInfo.name; }

// In the class's source file. The prototype lives until program exit. The record's base must
// be a C++ base of the class: code that finds a class's kind in the records may then convert
// its objects without a run-time type lookup.
#define K_IMPLEMENT_CLASS(Class, number, Base)                                                     \
    static_assert(std::is_base_of<Base, Class>::value, #Class " must derive from " #Base);        \
    static Class kPrototype_##Class;                                                               \
    const KClassInfo Class::classInfo = {#Class, number, &kPrototype_##Class, &Base::classInfo,   \
                                         &KAnyObject::classInfo};                                  \
    static const KClassRegistrar kRegistrar_##Class(&Class::classInfo);

#define K_IMPLEMENT_ABSTRACT_CLASS(Class, number, Base)                                            \
    static_assert(std::is_base_of<Base, Class>::value, #Class " must derive from " #Base);        \
    const KClassInfo Class::classInfo = {#Class, number, nullptr, &Base::classInfo,               \
                                         &KAnyObject::classInfo};                                  \
    static const KClassRegistrar kRegistrar_##Class(&Class::classInfo);

#endif
