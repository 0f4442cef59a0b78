// Freeing a Value. The library frees a container by moving every node beneath it, leaves included,
// through a stack of its own, so that no tree is deep enough to overflow the call stack; for a large
// value that costs more than reading its text. Here a container frees its container children first,
// by recursion up to a fixed depth, and only what lies deeper goes through a stack; the leaves are
// freed where they lie.
#include "platform/json/json.h"

#include <memory>
#include <vector>

namespace ampora::json::detail {

namespace {

// Far below what the call stack carries, far above the nesting of the files the program reads.
constexpr int teardown_recursion_limit = 100;

thread_local int t_teardown_depth = 0;

bool is_container(const Value& value) { return value.is_array() || value.is_object(); }

// Frees every container among the children `each_child` visits, so that what is left to free
// beneath them is leaves.
template<typename EachChild>
void free_container_children(EachChild each_child) noexcept
{
    if (t_teardown_depth < teardown_recursion_limit) {
        ++t_teardown_depth;
        each_child([](Value& child) {
            if (is_container(child))
                child = nullptr;
        });
        --t_teardown_depth;
        return;
    }
    // Each container met is emptied of its containers before it is freed, so freeing it recurses
    // no further.
    std::vector<Value> stack;
    each_child([&](Value& child) {
        if (is_container(child))
            stack.push_back(std::move(child));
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

}

void free_array(Value::array_t* array) noexcept
{
    node_memory::FreeBatch batch;
    free_container_children([&](auto&& visit) {
        for (Value& element : *array)
            visit(element);
    });
    free_holder(array);
}

void free_object(Value::object_t* object) noexcept
{
    node_memory::FreeBatch batch;
    free_container_children([&](auto&& visit) {
        for (auto& member : *object)
            visit(member.second);
    });
    free_holder(object);
}

void free_string(Value::string_t* string) noexcept { free_holder(string); }

void free_binary(Value::binary_t* binary) noexcept { free_holder(binary); }

}
