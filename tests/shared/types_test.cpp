/*
 * Checks small value types: make_uid as 32-bit FNV-1a over the name's bytes, query_interface
 * answering only an object's own class name, per-component argb_float arithmetic and comparison,
 * param_value surviving a byte copy with its unused bytes zeroed, and an event's image references
 * held weakly.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "shared/event.h"
#include "shared/types.h"
#include "test_component.h"

using namespace qv1;

TEST(Uid, IsFnv1aOfTheName)
{
    struct {
        const char* name;
        uid expected;
    } cases[] = {
        {"", 0x811c9dc5u},
        {"a", 0xe40c292cu},
        {"foobar", 0xbf9cf968u},
    };
    // The empty name mixes in no bytes, so it yields the hash's starting value.
    for (const auto& c : cases)
        EXPECT_EQ(make_uid(c.name), c.expected) << c.name;
    // Case matters, because the name's bytes are hashed exactly as given.
    EXPECT_NE(make_uid("Gamma"), make_uid("gamma"));
    // invalid_id equals the uid of the literal name "invalid_id".
    EXPECT_EQ(invalid_id, make_uid("invalid_id"));
}

TEST(Uid, BytesAreTakenUnsigned)
{
    // 0xE4 must not be sign-extended before the XOR.
    uid h = 0x811c9dc5u;
    // One FNV-1a step done by hand: XOR with the byte taken as 0xe4, then multiply by the prime
    // 16777619.
    h = (h ^ 0xe4u) * 16777619u;
    EXPECT_EQ(make_uid("\xe4"), h);
}

TEST(QueryInterface, AnswersTheClassNameOnly)
{
    auto f = qv1_test::make_initialized();
    auto parameter = f.component->get_parameter(0);
    struct {
        iobject* object;
        const char* name;
        bool found;
    } cases[] = {
        {f.component.get(), "ccomponent_v1", true}, {f.component.get(), "icomponent_v1", false},
        {f.host.get(), "chost_v1", true},           {f.host.get(), "ccomponent_v1", false},
        {parameter.get(), "cparameter_v1", true},   {parameter.get(), "iparameter_v1", false},
    };
    for (const auto& c : cases) {
        // Seeded with a non-null value, so a miss must actively write nullptr.
        iobject* out = reinterpret_cast<iobject*>(0x1);
        EXPECT_EQ(c.object->query_interface(c.name, &out), c.found) << c.name;
        // On success the object hands back itself.
        EXPECT_EQ(out, c.found ? c.object : nullptr) << c.name;
    }
}

TEST(ArgbFloat, OperatorsWorkPerComponent)
{
    argb_float x{1.0f, 2.0f, 3.0f, 4.0f};
    argb_float y{0.5f, 0.25f, 1.0f, -1.0f};
    EXPECT_EQ(x + y, (argb_float{1.5f, 2.25f, 4.0f, 3.0f}));
    EXPECT_EQ(x - y, (argb_float{0.5f, 1.75f, 2.0f, 5.0f}));
    EXPECT_EQ(x * 2.0f, (argb_float{2.0f, 4.0f, 6.0f, 8.0f}));
    EXPECT_FALSE(x != x);
}

TEST(ArgbFloat, NanMakesAColourUnequalToItself)
{
    argb_float x{0.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
    // Equality compares the floats, and NaN never equals itself, so the whole colour does not
    // either.
    EXPECT_FALSE(x == x);
    EXPECT_TRUE(x != x);
}

TEST(ParamValue, RoundTripsThroughBytes)
{
    std::vector<param_value> values;
    param_value v = make_empty_param_value();
    values.push_back(v);
    v.type = param_type_continuous;
    v.value.f = 0.75f;
    v.default_value.f = 1.0f;
    v.min.f = -1.0f;
    v.max.f = 2.0f;
    values.push_back(v);
    v = make_empty_param_value();
    v.type = param_type_boolean;
    v.value.bytes[0] = 1;
    values.push_back(v);
    v = make_empty_param_value();
    v.type = param_type_color;
    v.value.argb = {1.0f, 0.05f, 0.0f, 1.0f};
    values.push_back(v);

    for (const auto& original : values) {
        std::uint8_t blob[sizeof(param_value)];
        // The bytewise comparison means every byte, unused ones included, must survive the round
        // trip through a plain buffer.
        std::memcpy(blob, &original, sizeof blob);
        param_value back;
        std::memcpy(&back, blob, sizeof back);
        EXPECT_EQ(std::memcmp(&back, &original, sizeof back), 0);
    }
}

TEST(ParamValue, UnusedBytesOfAFreshValueAreZero)
{
    param_value v = make_empty_param_value();
    v.type = param_type_integral;
    v.value.i = -7;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
    // Setting the type and an integer value touches only the first 8 bytes; the loop below
    // requires all later bytes to stay zero.
    EXPECT_EQ(std::memcmp(bytes, "\x01\x00\x00\x00\xf9\xff\xff\xff", 8), 0);
    for (std::size_t i = 8; i < sizeof v; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

TEST(Event, DefaultsToNoParameterAndNoImages)
{
    event e(event_render);
    // An event built from a type alone has no parameter id and no input image.
    EXPECT_EQ(e.id, invalid_id);
    EXPECT_EQ(e.input_image.lock(), nullptr);
    auto picture = std::make_shared<image>();
    event with_image(event_render_setup, invalid_id, picture);
    // The copy shares only a weak reference, so it does not keep the picture alive.
    event copy = with_image;
    EXPECT_EQ(copy.input_image.lock(), picture);
    picture.reset();
    EXPECT_EQ(copy.input_image.lock(), nullptr);  // an expired reference means no image
}
