/*
 * Turns a function, a getter and setter pair or a variable into a console command whose type
 * texts, argument counts and conversions are worked out from its C++ type at compile time. Each
 * constructor splits its optional extras and hands the list, name, counts and texts to
 * ConsoleObjectBaseImpl. After that a call runs in a fixed order: parseArgument converts each text
 * into storage inside the binding and notes its address in m_argumentValues, execute looks up the
 * target, goes by m_argumentCount and stores m_result, and resultToString writes that stored
 * value. m_argumentCount is read here but not set here. Because this state belongs to the binding
 * and not to the call, a nested call of the same command overwrites it.
 */
#pragma once
#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/Io/Console/ConsoleValue.h"

// Declaring a command is one statement next to the code it reaches, after a category marker:
//
//   static ConsoleCategory s_debug("Debug", c_fullAccess);
//   static ConsoleMethod<&turnOnDebug> s_turnOnDebug(baseCommands(), "turnOnDebug");
//   static ConsoleMethod<&Profiler::report> s_report(baseCommands(), "report", [] { return profiler; }, 0.0f, 16, true);
//   static ConsoleProperty<&Profiler::isEnabled, &Profiler::enable> s_enable(baseCommands(), "enable", &consoleProfiler);
//   static ConsoleField<&ServerSettings::maxPlayers> s_maxPlayers(gameCommands(), "serverMaxPlayers", [] { return settings(); });
//   static ConsoleReadOnlyField<&g_buildNumber> s_build(gameCommands(), "buildNumber");
//
// After the list and the method name come, in this order and each optional: other type texts (ConsoleTypes), the
// target of a member (an object pointer: fixed; a function or capture-less lambda answering the object or null:
// dynamic, looked up at every call and active only while it answers one), and the defaults of trailing
// arguments. Members need a target; free and static functions, global fields and globals take none.

namespace kesk::orn2 {

// Type texts other than the ones ConsoleTypeName gives, for declarations that spell a type their own way ("U32",
// "Math::Vec3"). String literals; null entries keep the default. For properties and fields `result` names the
// value's type.
struct ConsoleTypes {
    const char* result = nullptr;
    const char* arguments[c_consoleMaxArguments] = {};
};

// The instance a member binding acts on.
template <typename C>
class ConsoleTarget {
public:
    // Both constructors are implicit, so a declaration can pass a plain pointer or a capture-less
    // lambda. The pointer form is read once and kept, so the object must outlive the binding
    // unless the pointer is null.
    ConsoleTarget(C* object) : m_object(object) {}
    template <typename F>
        requires(std::is_convertible_v<F, C* (*)()>)
    ConsoleTarget(F getter) : m_getter(getter) {}

    // A getter takes precedence and runs on every call, so callers fetch the target once per
    // operation, test it for null and use that same pointer throughout.
    C* get() const { return m_getter ? m_getter() : m_object; }
    bool dynamic() const { return m_getter != nullptr; }

private:
    C* m_object = nullptr;
    C* (*m_getter)() = nullptr;
};

// Lets bindings without an object share the same code: with C as void, `C* target` still compiles
// as a void pointer that is always null, and the null checks are compiled out by the callers.
template <>
class ConsoleTarget<void> {
public:
    void* get() const { return nullptr; }
    bool dynamic() const { return false; }
};

namespace consolebinding {

// Tag for the private constructors. The public ones take the command list first, so passing
// Build{} can only reach the private overload that receives the extras as a tuple.
struct Build {};
// Stands in for the result type of a void function, because a member of type void cannot be
// declared.
struct NoResult {};

// Takes a function pointer type apart. Argument types lose references and const so that a tuple
// can own them: a `const std::string&` parameter is stored as a std::string.
template <typename F>
struct Function;
template <typename R, typename... A>
struct Function<R (*)(A...)> {
    using Result = R;
    using Class = void;
    using Args = std::tuple<std::remove_cvref_t<A>...>;
};
// noexcept is part of a function's type, and so is const on a member function, so each combination
// needs its own specialization; they all inherit the plain one's answers.
template <typename R, typename... A>
struct Function<R (*)(A...) noexcept> : Function<R (*)(A...)> {};
template <typename R, typename C, typename... A>
struct Function<R (C::*)(A...)> {
    using Result = R;
    using Class = C;
    using Args = std::tuple<std::remove_cvref_t<A>...>;
};
template <typename R, typename C, typename... A>
struct Function<R (C::*)(A...) const> : Function<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct Function<R (C::*)(A...) noexcept> : Function<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct Function<R (C::*)(A...) const noexcept> : Function<R (C::*)(A...)> {};

// Tells a pointer to a global from a pointer to a member. const is dropped from Value so that a
// copy of a const variable can still be assigned to m_result.
template <typename P>
struct Field;
template <typename V>
struct Field<V*> {
    using Value = std::remove_cv_t<V>;
    using Class = void;
};
template <typename V, typename C>
struct Field<V C::*> {
    using Value = std::remove_cv_t<V>;
    using Class = C;
};

// Splits the optional extras after the method name: [ConsoleTypes] [target] defaults...
template <typename C, typename Tuple>
struct Extras {
    static constexpr size_t size = std::tuple_size_v<std::remove_reference_t<Tuple>>;
    // Is 1 only when the first extra is a ConsoleTypes. The size test comes first because asking
    // an empty tuple for element 0 would not compile.
    static constexpr size_t typesCount = [] {
        if constexpr (size == 0) return size_t{0};
        else return size_t{std::is_same_v<std::remove_cvref_t<std::tuple_element_t<0, std::remove_reference_t<Tuple>>>, ConsoleTypes>};
    }();
    static constexpr size_t targetCount = std::is_void_v<C> ? 0 : 1;
    static_assert(size >= typesCount + targetCount, "a member binding needs its target");
    // What remains after the type texts and the target. For the extras (getter, 0.0f, 16, true) of
    // a member function, size is 4, typesCount 0 and targetCount 1, which leaves 3 defaults. The
    // assertion above keeps this unsigned subtraction from wrapping.
    static constexpr size_t defaults = size - typesCount - targetCount;

    static ConsoleTypes types(Tuple& t) {
        if constexpr (typesCount) return std::get<0>(t);
        else return ConsoleTypes{};
    }
    // The target sits right behind the optional type texts, so typesCount doubles as its index: 0
    // without them, 1 with them.
    static ConsoleTarget<C> target(Tuple& t) {
        if constexpr (targetCount) return ConsoleTarget<C>(std::get<typesCount>(t));
        else return ConsoleTarget<C>();
    }
};

template <typename T>
constexpr bool isText = std::is_same_v<T, std::string>;

template <typename T>
const char* typeText(const char* given) {
    return given ? given : ConsoleTypeName<T>::value;
}

// Entries past the last argument stay null. The array is returned by value and the constructors
// pass its data() on, so that pointer is valid only while the base constructor runs; the texts it
// points to are not copied here.
template <typename Args, size_t... I>
std::array<const char*, c_consoleMaxArguments> argumentTexts(const ConsoleTypes& types, std::index_sequence<I...>) {
    std::array<const char*, c_consoleMaxArguments> texts{};
    ((texts[I] = typeText<std::tuple_element_t<I, Args>>(types.arguments[I])), ...);
    return texts;
}

// Arguments are passed as lvalues of the tuple, so a reference parameter refers to the caller's
// local copy and changes made through it never reach the stored arguments. decltype(auto) keeps a
// returned reference a reference.
template <auto F, typename C, typename Args, size_t... I>
decltype(auto) call(C* target, Args& args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<C>) return F(std::get<I>(args)...);
    else return (target->*F)(std::get<I>(args)...);
}

// Writes a stored result, or nothing.
template <typename V>
std::string resultText(bool hasResult, const V& value) {
    std::string out;
    if (hasResult) ConsoleValueIo<V>::write(out, value);
    return out;
}

}  // namespace consolebinding

// What every binding shares: its target and the activity that follows from it.
template <typename C>
class ConsoleBindingBase : public ConsoleObjectBaseImpl {
public:
    // A fixed target is active when its pointer is not null. For a dynamic one this calls the
    // getter, so the answer can change between two calls.
    bool checkActive() override {
        if constexpr (std::is_void_v<C>) return true;
        else return m_target.get() != nullptr;
    }

protected:
    // Dynamic is asked of the parameter, not of m_target, because the base is constructed before
    // m_target exists.
    ConsoleBindingBase(ConsoleObjectList& list, int32_t kind, const char* name, ConsoleTarget<C> target,
                       int32_t minArguments, int32_t maxArguments, const char* returnType,
                       const char* const* argumentTypes)
        : ConsoleObjectBaseImpl(list, kind, name, target.dynamic(), minArguments, maxArguments, returnType,
                                argumentTypes),
          m_target(target) {}

    // Typed arguments are converted; a text argument keeps the caller's text only under the text "std::string".
    template <typename T>
    void setConversion(int32_t i) {
        // The text is compared only for std::string arguments, and it comes from m_argumentTypes,
        // so the base must be constructed first. A std::string argument declared under another
        // type text gets -1 like a number does.
        m_conversionFlags[i] =
            (consolebinding::isText<T> && std::strcmp(m_argumentTypes[i], "std::string") == 0) ? 0 : -1;
    }

    template <typename T>
    bool readArgument(int32_t i, const std::string& text, T& storage) {
        // The address is noted only after a successful read, so a failed conversion leaves the
        // earlier pointer in place. `storage` has to be a member of the binding, since the pointer
        // is used later by execute.
        if (!ConsoleValueIo<T>::read(text, storage)) return false;
        m_argumentValues[i] = &storage;
        return true;
    }

    template <typename T>
    const T& argument(int32_t i) const {
        // The stored pointer carries no type, so T must be exactly the type bound at index i;
        // nothing here checks it. Callers test m_argumentCount before they ask.
        return *static_cast<const T*>(m_argumentValues[i]);
    }

    ConsoleTarget<C> m_target;
};

// A method: a free, static or member function with up to ten arguments, the trailing ones optional.
template <auto F>
class ConsoleMethod final : public ConsoleBindingBase<typename consolebinding::Function<decltype(F)>::Class> {
    using Fn = consolebinding::Function<decltype(F)>;
    using C = typename Fn::Class;
    using R = typename Fn::Result;
    using Args = typename Fn::Args;
    using Value = std::conditional_t<std::is_void_v<R>, consolebinding::NoResult, std::remove_cvref_t<R>>;
    using Base = ConsoleBindingBase<C>;
    static constexpr size_t N = std::tuple_size_v<Args>;
    static_assert(N <= static_cast<size_t>(c_consoleMaxArguments), "a command takes at most ten arguments");
    using Sequence = std::make_index_sequence<N>;

public:
    // The tuple holds references to the extras, some of them temporaries. They last until the
    // declaration's full expression ends, and the private constructor copies what it needs before
    // that.
    template <typename... X>
    ConsoleMethod(ConsoleObjectList& list, const char* name, X&&... extras)
        : ConsoleMethod(consolebinding::Build{}, list, name, std::forward_as_tuple(std::forward<X>(extras)...)) {}

    void* execute() override {
        // Must come before gather: a count below the minimum would make fetch take a required
        // argument from m_defaults, where it holds only a value-initialized filler.
        if (this->m_argumentCount < this->m_minArguments || this->m_argumentCount > this->m_maxArguments)
            return nullptr;
        // Looked up anew for each call; a dynamic target that answers null ends the call here,
        // before the arguments are copied.
        C* target = this->m_target.get();
        if constexpr (!std::is_void_v<C>) {
            if (!target) return nullptr;
        }
        // The arguments are copied first: the function may run console text that calls this command again.
        Args local = gather(Sequence{});
        // A void function also answers null, so a null return alone does not tell a completed call
        // from a refused one.
        if constexpr (std::is_void_v<R>) {
            this->m_hasResult = false;
            consolebinding::call<F>(target, local, Sequence{});
            this->m_hasResult = false;
            return nullptr;
        } else {
            // The value is stored only after the function has returned, so a nested call of this
            // command cannot replace the outer result. When R is a reference, Value holds a copy
            // of what it refers to. The returned pointer refers to m_result and sees the next
            // call's value once that is stored.
            Value value = consolebinding::call<F>(target, local, Sequence{});
            m_result = std::move(value);
            this->m_hasResult = true;
            return &m_result;
        }
    }

    std::string resultToString() override {
        if constexpr (std::is_void_v<R>) return std::string();
        else return consolebinding::resultText(this->m_hasResult, m_result);
    }

    // Positions count from 1, so position 3 fills index 2. A position outside the arguments
    // converts nothing and still answers true; execute is what refuses a wrong count.
    bool parseArgument(int32_t position, const std::string& argument, int32_t) override {
        return parseAt(position - 1, argument, Sequence{});
    }

private:
    // The minimum is the argument count less the defaults: four arguments with three defaults
    // accept 1 to 4.
    template <typename Tuple>
    ConsoleMethod(consolebinding::Build, ConsoleObjectList& list, const char* name, Tuple&& extras)
        : Base(list, CBKMethod, name, consolebinding::Extras<C, Tuple>::target(extras),
               static_cast<int32_t>(N - consolebinding::Extras<C, Tuple>::defaults), static_cast<int32_t>(N),
               resultType(consolebinding::Extras<C, Tuple>::types(extras)),
               consolebinding::argumentTexts<Args>(consolebinding::Extras<C, Tuple>::types(extras), Sequence{})
                   .data()) {
        using E = consolebinding::Extras<C, Tuple>;
        static_assert(E::defaults <= N, "more defaults than arguments");
        // Defaults belong to the last arguments. With three arguments and the extras (target,
        // 0.5f, 16), From is 1 and To is 1, so extras 1 and 2 land in m_defaults 1 and 2 and slot
        // 0 keeps its filler value.
        storeDefaults<E::typesCount + E::targetCount, N - E::defaults>(extras,
                                                                        std::make_index_sequence<E::defaults>{});
        setConversions(Sequence{});
    }

    static const char* resultType(const ConsoleTypes& types) {
        if constexpr (std::is_void_v<R>) return types.result ? types.result : "void";
        else return consolebinding::typeText<Value>(types.result);
    }

    template <size_t From, size_t To, typename Tuple, size_t... J>
    void storeDefaults(Tuple& extras, std::index_sequence<J...>) {
        ((std::get<To + J>(m_defaults) = std::get<From + J>(extras)), ...);
    }

    template <size_t... I>
    void setConversions(std::index_sequence<I...>) {
        (this->template setConversion<std::tuple_element_t<I, Args>>(static_cast<int32_t>(I)), ...);
    }

    // A tuple index must be known at compile time, so the fold visits every index and reads only
    // at the one that matches. The `, 0` gives both branches of the conditional the same type.
    template <size_t... I>
    bool parseAt(int32_t index, const std::string& argument, std::index_sequence<I...>) {
        bool converted = true;
        ((static_cast<int32_t>(I) == index
              ? (converted = this->readArgument(index, argument, std::get<I>(m_values)), 0)
              : 0),
         ...);
        return converted;
    }

    template <size_t I>
    std::tuple_element_t<I, Args> fetch() const {
        using T = std::tuple_element_t<I, Args>;
        // Given arguments come first and defaults fill the rest: with four arguments and two
        // given, indexes 0 and 1 come from the caller, 2 and 3 from m_defaults.
        if (static_cast<int32_t>(I) < this->m_argumentCount) return this->template argument<T>(static_cast<int32_t>(I));
        return std::get<I>(m_defaults);
    }

    template <size_t... I>
    Args gather(std::index_sequence<I...>) const {
        return Args(fetch<I>()...);
    }

    // Storage that m_argumentValues points into after parsing. The next parse overwrites it, which
    // is why execute works on its own copy.
    Args m_values{};
    Args m_defaults{};
    [[no_unique_address]] Value m_result{};
};

// A property read through a getter and written through a setter: no argument reads, one argument writes.
template <auto Get, auto Set>
class ConsoleProperty final : public ConsoleBindingBase<typename consolebinding::Function<decltype(Get)>::Class> {
    using GetFn = consolebinding::Function<decltype(Get)>;
    using SetFn = consolebinding::Function<decltype(Set)>;
    using C = typename GetFn::Class;
    using Value = std::remove_cvref_t<typename GetFn::Result>;
    using Base = ConsoleBindingBase<C>;
    static_assert(std::tuple_size_v<typename GetFn::Args> == 0, "a getter takes no argument");
    // Both sides are compared without references and const, so a getter returning `const
    // std::string&` pairs with a setter taking std::string, while an int getter with a float
    // setter does not compile.
    static_assert(std::is_same_v<typename SetFn::Args, std::tuple<Value>>, "the setter takes the getter's type");
    static_assert(std::is_same_v<typename SetFn::Class, C>, "getter and setter bind the same target");

public:
    template <typename... X>
    ConsoleProperty(ConsoleObjectList& list, const char* name, X&&... extras)
        : ConsoleProperty(consolebinding::Build{}, list, name, std::forward_as_tuple(std::forward<X>(extras)...)) {}

    void* execute() override {
        C* target = this->m_target.get();
        if constexpr (!std::is_void_v<C>) {
            if (!target) return nullptr;
        }
        std::tuple<> none;
        // The argument count picks the direction: 0 reads, 1 writes, and anything else falls
        // through to null without touching the target.
        if (this->m_argumentCount == 0) {
            m_result = consolebinding::call<Get>(target, none, std::index_sequence<>{});
            this->m_hasResult = true;
            return &m_result;
        }
        if (this->m_argumentCount == 1) {
            // The setter works on a copy because it may run console text that parses into m_value
            // again. m_hasResult is cleared so that resultToString gives an empty text after a
            // write and not the value read before.
            std::tuple<Value> local(this->template argument<Value>(0));
            this->m_hasResult = false;
            consolebinding::call<Set>(target, local, std::index_sequence<0>{});
        }
        return nullptr;
    }

    std::string resultToString() override { return consolebinding::resultText(this->m_hasResult, m_result); }

    // Only position 1 has storage; other positions are accepted unread, and execute does nothing
    // with more than one argument.
    bool parseArgument(int32_t position, const std::string& argument, int32_t) override {
        return position != 1 || this->readArgument(0, argument, m_value);
    }

private:
    // The value's type text serves as both return type and argument type, so only `result` of
    // ConsoleTypes is used and its `arguments` are ignored.
    template <typename Tuple>
    ConsoleProperty(consolebinding::Build, ConsoleObjectList& list, const char* name, Tuple&& extras)
        : Base(list, CBKProperty, name, consolebinding::Extras<C, Tuple>::target(extras), 0, 1,
               consolebinding::typeText<Value>(consolebinding::Extras<C, Tuple>::types(extras).result),
               std::array<const char*, 1>{
                   consolebinding::typeText<Value>(consolebinding::Extras<C, Tuple>::types(extras).result)}
                   .data()) {
        static_assert(consolebinding::Extras<C, Tuple>::defaults == 0, "a property takes no defaults");
        this->template setConversion<Value>(0);
    }

    // Kept apart from m_result so that parsing a new value does not change the last one read.
    Value m_value{};
    Value m_result{};
};

// A property that can only be read.
template <auto Get>
class ConsoleReadOnlyProperty final
    : public ConsoleBindingBase<typename consolebinding::Function<decltype(Get)>::Class> {
    using GetFn = consolebinding::Function<decltype(Get)>;
    using C = typename GetFn::Class;
    using Value = std::remove_cvref_t<typename GetFn::Result>;
    using Base = ConsoleBindingBase<C>;
    static_assert(std::tuple_size_v<typename GetFn::Args> == 0, "a getter takes no argument");

public:
    template <typename... X>
    ConsoleReadOnlyProperty(ConsoleObjectList& list, const char* name, X&&... extras)
        : ConsoleReadOnlyProperty(consolebinding::Build{}, list, name,
                                  std::forward_as_tuple(std::forward<X>(extras)...)) {}

    void* execute() override {
        C* target = this->m_target.get();
        if constexpr (!std::is_void_v<C>) {
            if (!target) return nullptr;
        }
        // With a maximum of 0 and no argument storage, any argument makes the call end in null
        // before the getter runs.
        if (this->m_argumentCount != 0) return nullptr;
        std::tuple<> none;
        m_result = consolebinding::call<Get>(target, none, std::index_sequence<>{});
        this->m_hasResult = true;
        return &m_result;
    }

    std::string resultToString() override { return consolebinding::resultText(this->m_hasResult, m_result); }

private:
    template <typename Tuple>
    ConsoleReadOnlyProperty(consolebinding::Build, ConsoleObjectList& list, const char* name, Tuple&& extras)
        : Base(list, CBKReadOnlyProperty, name, consolebinding::Extras<C, Tuple>::target(extras), 0, 0,
               consolebinding::typeText<Value>(consolebinding::Extras<C, Tuple>::types(extras).result), nullptr) {
        static_assert(consolebinding::Extras<C, Tuple>::defaults == 0, "a property takes no defaults");
    }

    Value m_result{};
};

// A property bound to a field: a global variable (&g_value) or a member of the target (&Settings::maxPlayers).
template <auto P, bool Writable>
class ConsoleFieldBinding final : public ConsoleBindingBase<typename consolebinding::Field<decltype(P)>::Class> {
    using FieldInfo = consolebinding::Field<decltype(P)>;
    using C = typename FieldInfo::Class;
    using Value = typename FieldInfo::Value;
    using Base = ConsoleBindingBase<C>;

public:
    template <typename... X>
    ConsoleFieldBinding(ConsoleObjectList& list, const char* name, X&&... extras)
        : ConsoleFieldBinding(consolebinding::Build{}, list, name, std::forward_as_tuple(std::forward<X>(extras)...)) {}

    void* execute() override {
        C* target = this->m_target.get();
        if constexpr (!std::is_void_v<C>) {
            if (!target) return nullptr;
        }
        if (this->m_argumentCount == 0) {
            m_result = field(target);
            this->m_hasResult = true;
            return &m_result;
        }
        // For a read-only field the assignment is not compiled at all, which is what allows a
        // const variable to be bound. A call with an argument then just answers null.
        if constexpr (Writable) {
            if (this->m_argumentCount == 1) {
                this->m_hasResult = false;
                field(target) = this->template argument<Value>(0);
            }
        }
        return nullptr;
    }

    std::string resultToString() override { return consolebinding::resultText(this->m_hasResult, m_result); }

    bool parseArgument(int32_t position, const std::string& argument, int32_t) override {
        // A read-only field accepts the text without converting it, so a malformed argument is not
        // reported as a conversion failure.
        return !Writable || position != 1 || this->readArgument(0, argument, m_value);
    }

private:
    // Writable decides both the kind and the maximum count, 1 or 0. A read-only field still passes
    // its type text, though its maximum says there is no argument.
    template <typename Tuple>
    ConsoleFieldBinding(consolebinding::Build, ConsoleObjectList& list, const char* name, Tuple&& extras)
        : Base(list, Writable ? CBKProperty : CBKReadOnlyProperty, name,
               consolebinding::Extras<C, Tuple>::target(extras), 0, Writable ? 1 : 0,
               consolebinding::typeText<Value>(consolebinding::Extras<C, Tuple>::types(extras).result),
               std::array<const char*, 1>{
                   consolebinding::typeText<Value>(consolebinding::Extras<C, Tuple>::types(extras).result)}
                   .data()) {
        static_assert(consolebinding::Extras<C, Tuple>::defaults == 0, "a property takes no defaults");
        if constexpr (Writable) this->template setConversion<Value>(0);
    }

    // Gives a reference to the field itself, not a copy, so the assignment in execute changes the
    // variable. For a global the target is unused.
    static decltype(auto) field(C* target) {
        if constexpr (std::is_void_v<C>) return (*P);
        else return (target->*P);
    }

    Value m_value{};
    Value m_result{};
};

template <auto P>
using ConsoleField = ConsoleFieldBinding<P, true>;
template <auto P>
using ConsoleReadOnlyField = ConsoleFieldBinding<P, false>;

}  // namespace kesk::orn2
