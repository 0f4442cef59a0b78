// Freeing a Value. The library frees a container by moving every node beneath it, leaves included,
// through a stack of its own, so that no tree is deep enough to overflow the call stack; for a large
// value that costs more than reading its text. Here a container frees what each child holds in one
// pass, by recursion up to a fixed depth (only what lies deeper goes through a stack), and then its
// own storage as raw memory, so no child is made null only to be destroyed again.
#include "platform/json/json.h"

#include <memory>
#include <vector>

namespace ampora::json::detail {

namespace {

// Far below what the call stack carries, far above the nesting of the files the program reads.
constexpr int teardown_recursion_limit = 100;

thread_local int t_teardown_depth = 0;

bool is_container(const Value& value) { return value.is_array() || value.is_object(); }

// Numbers, booleans and null own nothing; most of a large value's leaves are such, and a call for
// each costs more than the test.
bool owns_storage(const Value& value) { return value.is_structured() || value.is_string() || value.is_binary(); }

// Frees what `value` holds and leaves it holding freed memory: only for a child whose container's
// storage goes next, without its elements being destroyed.
void free_contents(Value& value) noexcept
{
    switch (value.type()) {
    case Value::value_t::array:
        free_array(value.get_ptr<Value::array_t*>());
        break;
    case Value::value_t::object:
        free_object(value.get_ptr<Value::object_t*>());
        break;
    case Value::value_t::string:
        free_string(value.get_ptr<Value::string_t*>());
        break;
    case Value::value_t::binary:
        free_binary(value.get_ptr<Value::binary_t*>());
        break;
    default:
        break;
    }
}

// Frees what every child `each_child` visits holds.
template<typename EachChild>
void free_children(EachChild each_child) noexcept
{
    if (t_teardown_depth < teardown_recursion_limit) {
        ++t_teardown_depth;
        each_child(free_contents);
        --t_teardown_depth;
        return;
    }
    // Deeper containers are moved out first and freed from the stack; each one met there is emptied
    // of its containers the same way before it is freed, so freeing it recurses no further.
    std::vector<Value> stack;
    each_child([&](Value& child) {
        if (is_container(child))
            stack.push_back(std::move(child));
        else
            free_contents(child);
    });
    while (!stack.empty()) {
        Value item(std::move(stack.back()));
        stack.pop_back();
        for (Value& child : item) {
            if (is_container(child))
                stack.push_back(std::move(child));
        }
    }
}

template<typename Holder>
void free_holder(Holder* holder) noexcept
{
    NodeAllocator<Holder> allocator;
    std::allocator_traits<NodeAllocator<Holder>>::destroy(allocator, holder);
    allocator.deallocate(holder, 1);
}

// The elements' storage and the holder of a container whose elements were freed in place: its own
// destructor would destroy them again.
template<typename Holder, typename Elements>
void free_storage(Holder* holder, Elements& elements) noexcept
{
    using Element = typename Elements::value_type;
    if (elements.capacity() != 0)
        NodeAllocator<Element>().deallocate(elements.data(), elements.capacity());
    NodeAllocator<Holder>().deallocate(holder, 1);
}

}

void free_array(Value::array_t* array) noexcept
{
    node_memory::FreeBatch batch;
    free_children([&](auto&& visit) {
        for (Value& element : *array) {
            if (owns_storage(element))
                visit(element);
        }
    });
    free_storage(array, *array);
}

void free_object(Value::object_t* object) noexcept
{
    node_memory::FreeBatch batch;
    free_children([&](auto&& visit) {
        for (auto& member : *object) {
            std::destroy_at(&member.first);
            if (owns_storage(member.second))
                visit(member.second);
        }
    });
    free_storage(object, static_cast<Value::object_t::Container&>(*object));
}

void free_string(Value::string_t* string) noexcept { free_holder(string); }

void free_binary(Value::binary_t* binary) noexcept { free_holder(binary); }

}
