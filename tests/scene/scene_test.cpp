/*
 * Tests the object model of a scene: how ids are handed out and refused, how free names are found,
 * and how objects are duplicated, copied, reparented and removed. It also covers how world
 * matrices come from parent chains that are capped at 4096 steps, and how textures and materials
 * are added. Small helpers list ids and names in the order of scene.objects, build long parent
 * chains, and build seeded random hierarchies. The batch tests run the same random input through a
 * batch call and through one-by-one calls on a copy, then compare the two scenes down to the bit.
 */
#include "scene/scene.h"

#include <gtest/gtest.h>

#include "support/expect_near.h"
#include "support/test_meshes.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace kivo {
namespace {

using test::expectNear;

// The largest id a scene accepts. IdsAboveTheRangeAreRefused expects INT32_MAX to be refused, so
// this lies below it and next-id arithmetic near it has room.
constexpr int32_t kMaxId = kMaxObjectId;

// Ids in the order of scene.objects, so comparisons also check where a copy was inserted and which
// entries a removal dropped.
std::vector<int32_t> idsOf(const Scene& scene) {
    std::vector<int32_t> ids;
    for (const auto& object : scene.objects) ids.push_back(object->id);
    return ids;
}

// Names in the order of scene.objects, used to check suffix numbering and what replaced a scene's
// contents.
std::vector<std::string> namesOf(const Scene& scene) {
    std::vector<std::string> names;
    for (const auto& object : scene.objects) names.push_back(object->name);
    return names;
}

using test::makeTransform;

// Objects 1 … count, each a child of the one before (built directly, without setParent checks).
Scene chainScene(int count) {
    Scene scene;
    for (int i = 1; i <= count; ++i) {
        // Object i gets parent i - 1, so object 1 is a root. Each link moves +1 in x, so a
        // complete walk gives object n a world x of n. A smaller value shows where the walk was
        // cut off.
        SceneObject* object = scene.addObjectWithId(i, ObjectType::SpawnPoint, "Link");
        object->parent = i - 1;
        object->transform.position = glm::vec3(1, 0, 0);
    }
    return scene;
}

TEST(SceneObjectDefaults, FieldsAndMeshByType) {
    const SceneObject mesh(5, ObjectType::Mesh, "A");
    EXPECT_EQ(mesh.id, 5);
    EXPECT_EQ(mesh.name, "A");
    EXPECT_EQ(mesh.parent, 0);
    EXPECT_TRUE(mesh.visible);
    ASSERT_NE(mesh.mesh, nullptr);
    EXPECT_TRUE(mesh.mesh->positions.empty());
    EXPECT_EQ(mesh.material, -1);
    // Every object carries the camera and light fields whatever its type. A mesh object still has
    // the camera and light defaults checked here.
    EXPECT_EQ(mesh.yfovDeg, 50.0f);
    EXPECT_EQ(mesh.znear, 0.1f);
    EXPECT_EQ(mesh.zfar, 1000.0f);
    EXPECT_EQ(mesh.lightType, LightType::Point);
    EXPECT_EQ(mesh.color, glm::vec3(1));
    EXPECT_EQ(mesh.intensity, 50.0f);
    EXPECT_EQ(mesh.range, 0.0f);
    EXPECT_EQ(mesh.innerConeDeg, 0.0f);
    EXPECT_EQ(mesh.outerConeDeg, 45.0f);
    // Only the Mesh type gets a mesh allocated. Camera, Light and SpawnPoint objects start with a
    // null mesh.
    for (ObjectType type : {ObjectType::Camera, ObjectType::Light, ObjectType::SpawnPoint}) {
        EXPECT_EQ(SceneObject(1, type, "x").mesh, nullptr);
    }
}

TEST(SceneIds, NewSceneHandsOutOneTwoThree) {
    Scene scene;
    EXPECT_EQ(scene.nextObjectId, 1);
    for (int expected = 1; expected <= 3; ++expected) {
        SceneObject* object = scene.addObject(ObjectType::Mesh, "Cube");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->id, expected);
    }
    EXPECT_EQ(scene.nextObjectId, 4);
    // addObject runs the name through the unique-name rule, so the second and third "Cube" become
    // "Cube.001" and "Cube.002".
    EXPECT_EQ(namesOf(scene), (std::vector<std::string>{"Cube", "Cube.001", "Cube.002"}));
    EXPECT_EQ(scene.findObject(2), scene.objects[1].get());
    // Id 0 means "no object" and is never found, and neither is an id past those handed out.
    EXPECT_EQ(scene.findObject(0), nullptr);
    EXPECT_EQ(scene.findObject(9), nullptr);
    const Scene& constScene = scene;
    // The const overload must return the same pointer as the non-const lookup.
    EXPECT_EQ(constScene.findObject(3), scene.objects[2].get());
}

TEST(SceneIds, AddObjectWithIdRaisesNextIdOnly) {
    Scene scene;
    scene.addObject(ObjectType::Mesh, "a");
    scene.addObject(ObjectType::Mesh, "a");
    ASSERT_EQ(scene.nextObjectId, 3);

    // Asking for 7 while the next id is 3 lifts nextObjectId to 8, one past the new id.
    SceneObject* seven = scene.addObjectWithId(7, ObjectType::Light, "Same");
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(scene.nextObjectId, 8);
    EXPECT_EQ(seven->type, ObjectType::Light);
    EXPECT_EQ(seven->mesh, nullptr);

    // Names pass through unchanged.
    ASSERT_NE(scene.addObjectWithId(5, ObjectType::Mesh, "Same"), nullptr);
    // Unlike addObject, addObjectWithId keeps a duplicate name: two objects are now called "Same".
    // Id 5 lies below the next id 8, so the next id is not lowered.
    EXPECT_EQ(scene.objects.back()->name, "Same");
    EXPECT_EQ(scene.nextObjectId, 8);

    struct Refused {
        const char* label;
        int32_t id;
    };
    // Each refused call must return null and leave both the object list and nextObjectId as they
    // were, as the two checks after the loop confirm.
    for (const Refused& c : std::vector<Refused>{{"zero", 0}, {"used", 7}, {"negative", -1}, {"min", INT32_MIN}}) {
        EXPECT_EQ(scene.addObjectWithId(c.id, ObjectType::Mesh, "x"), nullptr) << c.label;
    }
    EXPECT_EQ(scene.objects.size(), 4u);
    EXPECT_EQ(scene.nextObjectId, 8);
    // The refusals did not use up any id: the next automatic id is still 8.
    EXPECT_EQ(scene.addObject(ObjectType::Mesh, "b")->id, 8);
}

TEST(SceneIds, IdsAboveTheRangeAreRefused) {
    Scene scene;
    EXPECT_EQ(scene.addObjectWithId(std::numeric_limits<int32_t>::max(), ObjectType::Mesh, "over"), nullptr);
    // A next id past the range (as set by hand) is not handed out either.
    scene.nextObjectId = std::numeric_limits<int32_t>::max();
    // The scene is empty, so the fallback "largest id plus one" gives 0 + 1 = 1.
    SceneObject* added = scene.addObject(ObjectType::Mesh, "a");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->id, 1);
}

TEST(SceneIds, LargestIdDoesNotOverflow) {
    Scene scene;
    ASSERT_NE(scene.addObjectWithId(kMaxId, ObjectType::Mesh, "top"), nullptr);
    // Storing kMaxId must not push nextObjectId past INT32_MAX into negative numbers.
    EXPECT_GT(scene.nextObjectId, 0);
    // No id above the largest is left, so adding fails instead of wrapping to 0 or a used id.
    EXPECT_EQ(scene.addObject(ObjectType::Mesh, "next"), nullptr);
    // Duplicating also needs a new id, so it fails the same way and adds nothing.
    EXPECT_EQ(scene.duplicateObject(kMaxId), nullptr);
    EXPECT_EQ(scene.objects.size(), 1u);
}

TEST(SceneIds, LastIdIsHandedOutOnce) {
    Scene scene;
    // With kMaxId - 1 stored, the next id is kMaxId itself. It is handed out exactly once, and the
    // call after that fails.
    ASSERT_NE(scene.addObjectWithId(kMaxId - 1, ObjectType::Mesh, "a"), nullptr);
    EXPECT_EQ(scene.nextObjectId, kMaxId);
    SceneObject* last = scene.addObject(ObjectType::Mesh, "b");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->id, kMaxId);
    EXPECT_EQ(scene.addObject(ObjectType::Mesh, "c"), nullptr);
    EXPECT_EQ(idsOf(scene), (std::vector<int32_t>{kMaxId - 1, kMaxId}));
}

// Each case leaves nextObjectId at a value that is not positive or is already taken. The new id
// then comes from the largest id present plus one.
TEST(SceneIds, UnusableNextIdFallsBackToLargestPlusOne) {
    struct Case {
        const char* label;
        int32_t nextObjectId;
    };
    const std::vector<Case> cases = {
        {"zero", 0}, {"negative", -5}, {"minimum", INT32_MIN}, {"in use", 2}, {"in use lowest", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene;
        // Ids are added out of order (1, 6, 2): the fallback uses the largest id, 6, not the last
        // one added, so it gives 7.
        scene.addObjectWithId(1, ObjectType::Mesh, "a");
        scene.addObjectWithId(6, ObjectType::Mesh, "b");
        scene.addObjectWithId(2, ObjectType::Mesh, "c");
        scene.nextObjectId = c.nextObjectId;
        SceneObject* added = scene.addObject(ObjectType::Mesh, "d");
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->id, 7);
        EXPECT_EQ(scene.nextObjectId, 8);

        // The bad next id is put back before duplicating. Now 7 is the largest id, so the copy
        // gets 8, which shows duplicateObject takes the same fallback.
        scene.nextObjectId = c.nextObjectId;
        SceneObject* copy = scene.duplicateObject(1);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->id, 8);
    }
}

TEST(SceneIds, FreeNextIdBelowLargestIsUsed) {
    Scene scene;
    scene.addObjectWithId(10, ObjectType::Mesh, "a");
    scene.nextObjectId = 4;
    // A next id that is free is used even though a larger id (10) exists. The fallback applies
    // only to ids that are unusable or taken.
    EXPECT_EQ(scene.addObject(ObjectType::Mesh, "b")->id, 4);
    EXPECT_EQ(scene.nextObjectId, 5);
}

TEST(SceneIds, AddObjectWithIdRepairsUnusableNextId) {
    Scene scene;
    scene.nextObjectId = -3;
    // The stored next id is -3. Adding id 4 sets it to 5, one past the new id.
    ASSERT_NE(scene.addObjectWithId(4, ObjectType::Mesh, "a"), nullptr);
    EXPECT_EQ(scene.nextObjectId, 5);
}

// Each row lists names to place in the scene, the base passed to uniqueObjectName, and the
// expected result.
struct UniqueNameCase {
    const char* label;
    std::vector<std::string> existing;
    std::string base;
    std::string expected;
};

// The table shows these rules. A trailing "." plus digits is stripped before counting, and the
// gaps are filled from 001 upward. A free numbered base is returned as is, and an empty base
// becomes "Object". A dot followed by letters, or a dot at the very end, is part of the name. Only
// the last dot counts, so "v1.2.3" gives "v1.2.001" even though "v1.2" itself is free. Case
// matters.
TEST(SceneUniqueName, SuffixRules) {
    const std::vector<UniqueNameCase> cases = {
        {"free", {}, "Cube", "Cube"},
        {"taken once", {"Cube"}, "Cube", "Cube.001"},
        {"taken twice", {"Cube", "Cube.001"}, "Cube", "Cube.002"},
        {"suffix stripped before counting", {"Cube", "Cube.001"}, "Cube.001", "Cube.002"},
        {"free numbered name kept", {"Cube"}, "Cube.004", "Cube.004"},
        {"gap filled", {"Cube", "Cube.002"}, "Cube", "Cube.001"},
        {"empty base", {}, "", "Object"},
        {"empty base taken", {"Object"}, "", "Object.001"},
        {"letters after dot kept", {"Cube.a1"}, "Cube.a1", "Cube.a1.001"},
        {"trailing dot kept", {"Cube."}, "Cube.", "Cube..001"},
        {"only last dot", {"v1.2.3"}, "v1.2.3", "v1.2.001"},
        {"case sensitive", {"cube"}, "Cube", "Cube"},
    };
    for (const UniqueNameCase& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene;
        int32_t id = 1;
        // Existing names go in as cameras with ids from 1. The type does not affect naming, and
        // cameras carry no mesh.
        for (const std::string& name : c.existing) scene.addObjectWithId(id++, ObjectType::Camera, name);
        EXPECT_EQ(scene.uniqueObjectName(c.base), c.expected);
    }
}

TEST(SceneUniqueName, CountsPastThreeDigits) {
    Scene scene;
    scene.addObjectWithId(1, ObjectType::Camera, "Cube");
    char name[16];
    // This fills Cube.001 through Cube.999, so no three-digit suffix is free. The count must then
    // grow to four digits ("Cube.1000") rather than wrap or stop.
    for (int n = 1; n <= 999; ++n) {
        std::snprintf(name, sizeof(name), "Cube.%03d", n);
        scene.addObjectWithId(n + 1, ObjectType::Camera, name);
    }
    EXPECT_EQ(scene.uniqueObjectName("Cube"), "Cube.1000");
}

TEST(SceneUniqueName, AllSuffixesTakenGivesStrippedName) {
    Scene scene;
    // Objects are pushed straight into the vector rather than through addObjectWithId, which
    // leaves nextObjectId at its default.
    scene.objects.push_back(std::make_unique<SceneObject>(1, ObjectType::Camera, "Cube"));
    char name[16];
    // Every suffix from 001 to 99999 is taken. Counting then gives up and returns the stripped
    // base "Cube", even though object 1 already has that name.
    for (int n = 1; n <= 99999; ++n) {
        std::snprintf(name, sizeof(name), "Cube.%03d", n);
        scene.objects.push_back(std::make_unique<SceneObject>(n + 1, ObjectType::Camera, name));
    }
    EXPECT_EQ(scene.uniqueObjectName("Cube.042"), "Cube");
}

TEST(SceneDuplicate, InsertsCopyAfterSourceWithNewIdsAndName) {
    Scene scene;
    scene.addObject(ObjectType::Mesh, "A");
    SceneObject* source = scene.addObject(ObjectType::Mesh, "Cube.001");
    // The order is A(1), Cube.001(2), C(3). The light added below becomes id 4 and a child of 2,
    // so the test can check that children are not copied.
    scene.addObject(ObjectType::Mesh, "C");
    source->mesh->addVertex({1, 2, 3});
    source->material = 2;
    source->visible = false;
    source->transform.position = {4, 5, 6};
    source->parent = 1;
    SceneObject* child = scene.addObject(ObjectType::Light, "Child");
    child->parent = 2;

    SceneObject* copy = scene.duplicateObject(2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 5);
    // The copy gets the next id, 5, and is inserted right after its source rather than at the end,
    // giving the order 1, 2, 5, 3, 4.
    EXPECT_EQ(idsOf(scene), (std::vector<int32_t>{1, 2, 5, 3, 4}));
    // "Cube.001" is stripped to "Cube". Then .001 is taken and .002 is free.
    EXPECT_EQ(copy->name, "Cube.002");
    EXPECT_EQ(copy->parent, 1);
    EXPECT_EQ(copy->material, 2);
    EXPECT_FALSE(copy->visible);
    EXPECT_EQ(copy->transform.position, glm::vec3(4, 5, 6));
    ASSERT_NE(copy->mesh, nullptr);
    // The copy owns a separate mesh with its own mesh id but the same vertex positions. Editing
    // one mesh must not change the other.
    EXPECT_NE(copy->mesh.get(), scene.findObject(2)->mesh.get());
    EXPECT_NE(copy->mesh->id, scene.findObject(2)->mesh->id);
    EXPECT_EQ(copy->mesh->positions, scene.findObject(2)->mesh->positions);
    // Only the object itself is copied. Child 4 stays under the source, and the copy has no
    // children.
    EXPECT_EQ(scene.childrenOf(5), std::vector<int32_t>{});
    EXPECT_EQ(scene.childrenOf(2), std::vector<int32_t>{4});
    // An unknown id and id 0 give null and add nothing, so the count stays at 5.
    EXPECT_EQ(scene.duplicateObject(99), nullptr);
    EXPECT_EQ(scene.duplicateObject(0), nullptr);
    EXPECT_EQ(scene.objects.size(), 5u);
}

TEST(SceneCopy, DeepCopyWithFreshMeshIds) {
    Scene source;
    source.ensureDefaultMaterial();
    Texture texture;
    texture.name = "t";
    texture.data = createTextureData("image/png", {1, 2, 3}, 1, 1);
    source.addTexture(texture);
    SceneObject* a = source.addObject(ObjectType::Mesh, "A");
    a->mesh->addVertex({1, 1, 1});
    source.addObject(ObjectType::Camera, "Cam")->parent = a->id;
    source.nextObjectId = 40;

    Scene copy(source);
    ASSERT_EQ(copy.objects.size(), 2u);
    EXPECT_EQ(copy.nextObjectId, 40);
    EXPECT_EQ(copy.materials.size(), 1u);
    // Texture data is held by pointer and shared by both scenes. Only the Texture records are
    // copied.
    EXPECT_EQ(copy.textures[0].data, source.textures[0].data);  // shared, not duplicated
    EXPECT_NE(copy.objects[0].get(), source.objects[0].get());
    // Each copied mesh gets a fresh id and starts at revision 1, while the parent ids and
    // nextObjectId are copied unchanged.
    EXPECT_NE(copy.objects[0]->mesh->id, source.objects[0]->mesh->id);
    EXPECT_EQ(copy.objects[0]->mesh->revision, 1u);
    EXPECT_EQ(copy.objects[0]->mesh->positions, source.objects[0]->mesh->positions);
    EXPECT_EQ(copy.objects[1]->parent, 1);
    EXPECT_EQ(copy.objects[1]->mesh, nullptr);

    // positions.edit() gives write access to the copy's vertices. The source must still read (1,
    // 1, 1), which shows the meshes were deep-copied.
    copy.objects[0]->mesh->positions.edit()[0] = glm::vec3(9);
    EXPECT_EQ(source.objects[0]->mesh->positions[0], glm::vec3(1));

    Scene assigned;
    assigned.addObject(ObjectType::Light, "old");
    // Assignment replaces what was there: the "old" light is gone, and meshes again get fresh ids.
    assigned = source;
    EXPECT_EQ(namesOf(assigned), (std::vector<std::string>{"A", "Cam"}));
    EXPECT_NE(assigned.objects[0]->mesh->id, source.objects[0]->mesh->id);

    const uint64_t meshId = assigned.objects[0]->mesh->id;
    Scene& alias = assigned;
    // Assigning a scene to itself through a reference must leave it alone. The mesh id is not
    // renewed and the objects are not doubled or cleared.
    assigned = alias;
    EXPECT_EQ(assigned.objects[0]->mesh->id, meshId);
    EXPECT_EQ(assigned.objects.size(), 2u);
}

TEST(SceneObjectCopy, KeepsIdAndParentWithOwnMesh) {
    SceneObject source(3, ObjectType::Mesh, "S");
    source.parent = 9;
    source.mesh->addVertex({1, 0, 0});
    // A single object copied keeps its id and parent, since it is not inserted into any scene, but
    // still gets a mesh with a new id.
    const SceneObject copy(source);
    EXPECT_EQ(copy.id, 3);
    EXPECT_EQ(copy.parent, 9);
    EXPECT_NE(copy.mesh->id, source.mesh->id);

    SceneObject target(4, ObjectType::Camera, "T");
    // Assignment takes the type from the source. The camera target, which had no mesh, ends up
    // with a mesh of its own.
    target = source;
    EXPECT_EQ(target.id, 3);
    EXPECT_EQ(target.type, ObjectType::Mesh);
    ASSERT_NE(target.mesh, nullptr);
    EXPECT_NE(target.mesh->id, source.mesh->id);
}

TEST(SceneWorldMatrix, ComposesParentChain) {
    Scene scene;
    SceneObject* root = scene.addObject(ObjectType::Mesh, "root");
    SceneObject* middle = scene.addObject(ObjectType::Mesh, "middle");
    SceneObject* leaf = scene.addObject(ObjectType::Mesh, "leaf");
    root->transform = makeTransform({1, 2, 3}, {0, 90, 0}, {2, 2, 2});
    middle->transform = makeTransform({0, 0, 1}, {30, 0, 0}, {1, 1, 1});
    leaf->transform = makeTransform({1, 0, 0}, {0, 0, 45}, {1, 3, 1});
    middle->parent = root->id;
    leaf->parent = middle->id;

    // The chain is multiplied from the root downwards: parent world times local, with the leaf's
    // own transform last.
    const glm::mat4 expected = root->transform.matrix() * middle->transform.matrix() * leaf->transform.matrix();
    expectNear(scene.worldMatrix(leaf->id), expected, 1e-5f);
    expectNear(scene.parentWorldMatrix(leaf->id), root->transform.matrix() * middle->transform.matrix(), 1e-5f);
    // parentWorldMatrix leaves out the object's own transform. A root, an unknown id, or id 0 in
    // worldMatrix all give the identity.
    EXPECT_EQ(scene.parentWorldMatrix(root->id), glm::mat4(1.0f));
    EXPECT_EQ(scene.parentWorldMatrix(77), glm::mat4(1.0f));
    EXPECT_EQ(scene.worldMatrix(0), glm::mat4(1.0f));
    EXPECT_EQ(scene.worldMatrix(77), glm::mat4(1.0f));

    middle->parent = 77;  // names no object: counts as none
    // The walk stops at the dangling parent id 77, so the root's transform drops out of the
    // product.
    expectNear(scene.worldMatrix(leaf->id), middle->transform.matrix() * leaf->transform.matrix(), 1e-5f);
}

TEST(SceneWorldMatrix, SetWorldMatrixUnderParent) {
    Scene scene;
    SceneObject* parent = scene.addObject(ObjectType::Mesh, "p");
    SceneObject* child = scene.addObject(ObjectType::Mesh, "c");
    parent->transform = makeTransform({5, 0, 0}, {0, 0, 90}, {2, 2, 2});
    child->parent = parent->id;
    const glm::mat4 world = makeTransform({1, 2, 3}, {10, 20, 30}, {1, 1, 1}).matrix();
    // The local transform is solved against the parent's world matrix. The parent scales by 2, so
    // the child needs a local scale of 0.5 to keep a world scale of 1.
    scene.setWorldMatrix(child->id, world);
    expectNear(scene.worldMatrix(child->id), world, 1e-5f);
    EXPECT_NEAR(child->transform.scale.x, 0.5f, 1e-6f);
    scene.setWorldMatrix(99, world);  // no object: nothing happens
}

TEST(SceneWorldMatrix, CyclesAndLongChainsStopAfterTheStepLimit) {
    Scene scene;
    SceneObject* a = scene.addObject(ObjectType::Mesh, "a");
    SceneObject* b = scene.addObject(ObjectType::Mesh, "b");
    a->parent = b->id;
    b->parent = a->id;
    a->transform.position = {1, 0, 0};
    b->transform.position = {1, 0, 0};
    // a and b are each other's parents, each moving +1 in x with no rotation and unit scale. The
    // walk adds 1 per step and stops after 4096 steps, so x = 4096.
    EXPECT_FLOAT_EQ(scene.worldMatrix(a->id)[3].x, 4096.0f);
    EXPECT_FALSE(scene.isAncestor(99, a->id));
    EXPECT_TRUE(scene.isAncestor(b->id, a->id));

    Scene chain = chainScene(4100);
    // From 4100 the walk covers objects 4100 down to 5, which is 4096 transforms of +1 each. For
    // 4096 the walk reaches the root, so both give 4096.
    EXPECT_FLOAT_EQ(chain.worldMatrix(4100)[3].x, 4096.0f);  // cut after 4096 steps
    EXPECT_FLOAT_EQ(chain.worldMatrix(4096)[3].x, 4096.0f);
    // isAncestor also stops after 4096 parents. The parents of 4100 run from 4099 down to 4, which
    // is 4096 ids, so 4 is found and 3 is not.
    EXPECT_TRUE(chain.isAncestor(4, 4100));
    EXPECT_FALSE(chain.isAncestor(3, 4100));  // beyond the walk's reach
}

TEST(SceneHierarchy, ChildrenOfAndAncestors) {
    Scene scene;
    scene.addObject(ObjectType::Mesh, "1");
    scene.addObject(ObjectType::Mesh, "2")->parent = 1;
    scene.addObject(ObjectType::Mesh, "3")->parent = 42;  // dangling parent
    scene.addObject(ObjectType::Mesh, "4")->parent = 2;
    scene.addObject(ObjectType::Mesh, "5")->parent = 1;

    // A parent id that names no object counts as a root, so object 3 (parent 42) is listed under
    // 0. The order follows scene.objects.
    EXPECT_EQ(scene.childrenOf(0), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(scene.childrenOf(1), (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(scene.childrenOf(4), std::vector<int32_t>{});
    EXPECT_TRUE(scene.isAncestor(1, 4));
    EXPECT_TRUE(scene.isAncestor(2, 4));
    // An object is not its own ancestor, and a dangling parent id (42) is not an ancestor of
    // anything.
    EXPECT_FALSE(scene.isAncestor(4, 4));
    EXPECT_FALSE(scene.isAncestor(5, 4));
    EXPECT_FALSE(scene.isAncestor(42, 3));
    EXPECT_FALSE(scene.isAncestor(1, 0));
    EXPECT_FALSE(scene.isAncestor(1, 99));
}

struct SetParentCase {
    const char* label;
    int32_t id;
    int32_t parentId;
    bool expected;
};

TEST(SceneSetParent, RefusesCyclesAndUnknownIds) {
    // 1 -> 2 -> 3 (3 is the grandchild of 1), 4 a root.
    const std::vector<SetParentCase> cases = {
        {"to itself", 1, 1, false},
        {"to its child", 1, 2, false},
        {"to its grandchild", 1, 3, false},
        {"id zero", 0, 1, false},
        {"unknown object", 9, 1, false},
        {"unknown parent", 4, 9, false},
        {"parent it already has", 2, 1, true},
        {"to another root", 1, 4, true},
        {"grandchild to root level", 3, 0, true},
        {"child under sibling subtree", 4, 3, true},
    };
    for (const SetParentCase& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene;
        // A new scene hands out ids 1 to 4 in order, which lets the table refer to fixed ids.
        for (int i = 0; i < 4; ++i) scene.addObject(ObjectType::Mesh, "o");
        scene.findObject(2)->parent = 1;
        scene.findObject(3)->parent = 2;
        std::vector<int32_t> parentsBefore;
        for (const auto& object : scene.objects) parentsBefore.push_back(object->parent);

        // keepWorld is true, but these parents have identity transforms, so only the result and
        // the parent links are checked. A refused call must leave every parent id as it was.
        EXPECT_EQ(scene.setParent(c.id, c.parentId, true), c.expected);
        if (c.expected) {
            EXPECT_EQ(scene.findObject(c.id)->parent, c.parentId);
        } else {
            std::vector<int32_t> parentsAfter;
            for (const auto& object : scene.objects) parentsAfter.push_back(object->parent);
            EXPECT_EQ(parentsAfter, parentsBefore);
        }
    }
}

TEST(SceneSetParent, KeepWorldOrKeepLocal) {
    Scene scene;
    SceneObject* parent = scene.addObject(ObjectType::Mesh, "p");
    SceneObject* child = scene.addObject(ObjectType::Mesh, "c");
    parent->transform = makeTransform({3, 0, -1}, {0, 45, 0}, {2, 2, 2});
    child->transform = makeTransform({1, 1, 1}, {10, 0, 0}, {1, 1, 1});
    const glm::mat4 world = scene.worldMatrix(child->id);

    ASSERT_TRUE(scene.setParent(child->id, parent->id, true));
    // With keepWorld, the local transform is recomputed so the world matrix stays the same under
    // the new parent.
    expectNear(scene.worldMatrix(child->id), world, 1e-5f);

    ASSERT_TRUE(scene.setParent(child->id, 0, true));
    expectNear(scene.worldMatrix(child->id), world, 1e-5f);
    // Back at root level the world matrix is the local one, so the original local x of 1 comes
    // back.
    EXPECT_NEAR(child->transform.position.x, 1.0f, 1e-5f);

    const Transform local = child->transform;
    // Without keepWorld the local values are kept, and the world matrix changes with the new
    // parent.
    ASSERT_TRUE(scene.setParent(child->id, parent->id, false));
    EXPECT_EQ(child->transform.position, local.position);
    EXPECT_EQ(child->transform.rotationEulerDeg, local.rotationEulerDeg);
}

// A parent squashed flat has no inverse: keeping the world matrix is impossible, and the child
// keeps its local transform instead of taking on NaN.
TEST(SceneSetParent, FlatParentLeavesTheLocalTransform) {
    Scene scene;
    SceneObject* flat = scene.addObject(ObjectType::Mesh, "flat");
    SceneObject* child = scene.addObject(ObjectType::Mesh, "child");
    flat->transform = makeTransform({1, 2, 3}, {0, 30, 0}, {0, 1, 1});
    child->transform = makeTransform({4, 5, 6}, {10, 20, 30}, {2, 2, 2});
    const Transform local = child->transform;

    ASSERT_TRUE(scene.setParent(child->id, flat->id, true));
    EXPECT_EQ(child->parent, flat->id);
    EXPECT_EQ(child->transform.position, local.position);
    EXPECT_EQ(child->transform.rotationEulerDeg, local.rotationEulerDeg);
    EXPECT_EQ(child->transform.scale, local.scale);

    // setWorldMatrix needs the same inverse of the parent's world matrix. Under the flat parent it
    // leaves the position at (4, 5, 6).
    scene.setWorldMatrix(child->id, makeTransform({7, 8, 9}, {}, {1, 1, 1}).matrix());
    EXPECT_EQ(child->transform.position, local.position);

    // Removing the child moves the grandchild up under the flat object, the same way.
    SceneObject* grandchild = scene.addObject(ObjectType::Mesh, "grandchild");
    grandchild->parent = child->id;
    grandchild->transform = makeTransform({0, 1, 0}, {0, 0, 45}, {1, 1, 1});
    const Transform grandchildLocal = grandchild->transform;
    ASSERT_TRUE(scene.removeObject(child->id));
    EXPECT_EQ(grandchild->parent, flat->id);
    EXPECT_EQ(grandchild->transform.position, grandchildLocal.position);
    EXPECT_EQ(grandchild->transform.rotationEulerDeg, grandchildLocal.rotationEulerDeg);
}

TEST(SceneSetParent, ChainsNeverExceedTheWalkLimit) {
    Scene scene = chainScene(4095);
    SceneObject* extra = scene.addObject(ObjectType::Mesh, "extra");
    SceneObject* second = scene.addObject(ObjectType::Mesh, "second");
    // 4095 chained objects plus extra makes a chain of 4096, exactly the walk limit. One more
    // level under extra would be 4097 and is refused.
    ASSERT_TRUE(scene.setParent(extra->id, 4095, false));  // 4096 objects: every walk sees the root
    EXPECT_FALSE(scene.setParent(second->id, extra->id, false));
    EXPECT_EQ(second->parent, 0);

    // A subtree is measured by its deepest descendant, not just its root.
    Scene subtree = chainScene(4000);
    SceneObject* top = subtree.addObject(ObjectType::Mesh, "top");
    SceneObject* below = subtree.addObject(ObjectType::Mesh, "below");
    below->parent = top->id;
    // top, below and 95 more links make the subtree 97 objects deep.
    for (int i = 0; i < 95; ++i) {
        SceneObject* next = subtree.addObject(ObjectType::Mesh, "n");
        next->parent = below->id;
        below = next;
    }
    // top's subtree is 97 levels deep: 4000 + 97 > 4096.
    EXPECT_FALSE(subtree.setParent(top->id, 4000, false));
    // Under 3999 the deepest descendant sits at 3999 + 97 = 4096, exactly the limit.
    EXPECT_TRUE(subtree.setParent(top->id, 3999, false));
    // Moving to a shallower place is always allowed.
    EXPECT_TRUE(subtree.setParent(top->id, 10, false));
}

TEST(SceneSetParent, ShorteningOverlongChainIsAllowed) {
    Scene scene = chainScene(5000);  // built directly, deeper than setParent would allow
    // This chain is 5000 deep. Moving 5000 under 4500 leaves it 4501 deep, still over the limit,
    // but shorter than before, so it is allowed.
    EXPECT_TRUE(scene.setParent(5000, 4500, false));
    EXPECT_EQ(scene.findObject(5000)->parent, 4500);
    const int32_t loose = scene.addObject(ObjectType::Mesh, "loose")->id;
    // The loose object is now 1 deep. Under 4500 it would become 4501 deep, a longer chain past
    // the limit, so it is refused.
    EXPECT_FALSE(scene.setParent(loose, 4500, false));  // would lengthen a chain past the limit

    // A leaf moved from 4501 objects deep to a side branch 4096 objects deep: its chain stays
    // longer than the limit but gets shorter.
    SceneObject* side = scene.addObject(ObjectType::Mesh, "side");
    side->parent = 4095;
    // The side object sits 4096 deep, so 5000 ends up 4097 deep. That is shorter than its current
    // 4501, so it is allowed. The loose object would grow from 1 to 4097 and is refused.
    EXPECT_TRUE(scene.setParent(5000, side->id, false));
    EXPECT_EQ(scene.findObject(5000)->parent, side->id);
    EXPECT_FALSE(scene.setParent(loose, side->id, false));
}

TEST(SceneRemove, ChildrenMoveUpAndKeepWorld) {
    Scene scene;
    SceneObject* root = scene.addObject(ObjectType::Mesh, "root");
    SceneObject* middle = scene.addObject(ObjectType::Mesh, "middle");
    SceneObject* first = scene.addObject(ObjectType::Mesh, "first");
    SceneObject* other = scene.addObject(ObjectType::Mesh, "other");
    SceneObject* second = scene.addObject(ObjectType::Mesh, "second");
    root->transform = makeTransform({1, 0, 0}, {0, 30, 0}, {1, 1, 1});
    middle->transform = makeTransform({0, 2, 0}, {0, 0, 60}, {2, 2, 2});
    first->transform = makeTransform({1, 1, 0}, {15, 0, 0}, {1, 1, 1});
    second->transform = makeTransform({0, 0, 3}, {0, 0, 0}, {1, 0.5f, 1});
    middle->parent = root->id;
    first->parent = middle->id;
    second->parent = middle->id;
    // The world matrices are taken before removal so the children can be checked to have kept them
    // after moving up.
    const glm::mat4 firstWorld = scene.worldMatrix(first->id);
    const glm::mat4 secondWorld = scene.worldMatrix(second->id);

    const int32_t middleId = middle->id;
    // first and second are still valid pointers afterwards. The scene owns each object through a
    // unique_ptr, so erasing middle does not move the other objects.
    EXPECT_TRUE(scene.removeObject(middleId));
    EXPECT_EQ(idsOf(scene), (std::vector<int32_t>{1, 3, 4, 5}));
    // Children move to the removed object's parent (root), and their local transforms are
    // recomputed to keep the world matrix. An object that was not a child stays untouched.
    EXPECT_EQ(first->parent, root->id);
    EXPECT_EQ(second->parent, root->id);
    EXPECT_EQ(other->parent, 0);
    expectNear(scene.worldMatrix(first->id), firstWorld, 1e-5f);
    expectNear(scene.worldMatrix(second->id), secondWorld, 1e-5f);
    // A removed id cannot be removed again, and id 0 is never an object.
    EXPECT_FALSE(scene.removeObject(middleId));
    EXPECT_FALSE(scene.removeObject(0));
    EXPECT_EQ(scene.addObject(ObjectType::Mesh, "new")->id, 6);  // ids are not reused
}

TEST(SceneRemove, ParentWithDanglingParentLeavesRootsThatKeepWorld) {
    Scene scene;
    SceneObject* removed = scene.addObject(ObjectType::Mesh, "removed");
    SceneObject* child = scene.addObject(ObjectType::Mesh, "child");
    removed->parent = 77;
    removed->transform = makeTransform({4, 0, 0}, {0, 0, 0}, {1, 1, 1});
    child->parent = removed->id;
    const glm::mat4 world = scene.worldMatrix(child->id);
    EXPECT_TRUE(scene.removeObject(removed->id));
    // The removed object's parent 77 names nothing, so its children become roots (parent 0) rather
    // than inheriting 77. Its x offset of 4 is baked into their local transforms.
    EXPECT_EQ(child->parent, 0);
    expectNear(scene.worldMatrix(child->id), world, 1e-6f);
}

TEST(SceneTextures, SameRecordIsAddedOnce) {
    Scene scene;
    const auto data = createTextureData("image/png", {1}, 1, 1);
    const auto sameBytes = createTextureData("image/png", {1}, 1, 1);
    Texture t;
    t.data = data;
    // Records are matched by data pointer, not by bytes or name. The same pointer returns index 0
    // again and keeps the first name, while equal bytes in a separate record get a new index.
    EXPECT_EQ(scene.addTexture(t), 0);
    t.name = "renamed";
    EXPECT_EQ(scene.addTexture(t), 0);
    t.data = sameBytes;
    EXPECT_EQ(scene.addTexture(t), 1);
    t.data = nullptr;
    EXPECT_EQ(scene.addTexture(t), 2);
    EXPECT_EQ(scene.addTexture(t), 2);  // entries without data count as the same
    EXPECT_EQ(scene.textures.size(), 3u);
    EXPECT_EQ(scene.textures[0].name, "");
}

TEST(SceneMaterials, EnsureDefaultMaterialAddsOnlyWhenEmpty) {
    Scene scene;
    // Index 0 is returned either way. A "Material" entry is added only to an empty list, and an
    // existing entry is never renamed.
    EXPECT_EQ(scene.ensureDefaultMaterial(), 0);
    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].name, "Material");
    scene.materials[0].name = "Custom";
    EXPECT_EQ(scene.ensureDefaultMaterial(), 0);
    EXPECT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].name, "Custom");
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST(SceneWorldMatrices, EqualWorldMatrixForEveryObject) {
    Scene scene;
    SceneObject* root = scene.addObject(ObjectType::Mesh, "Root");
    SceneObject* child = scene.addObject(ObjectType::Camera, "Child");
    SceneObject* grandchild = scene.addObject(ObjectType::Light, "Grandchild");
    SceneObject* dangling = scene.addObject(ObjectType::SpawnPoint, "Dangling");
    SceneObject* loopA = scene.addObject(ObjectType::Mesh, "Loop A");
    SceneObject* loopB = scene.addObject(ObjectType::Mesh, "Loop B");
    root->transform = makeTransform({1, 2, 3}, {10, 20, 30}, {2, 2, 2});
    child->transform = makeTransform({0, 1, 0}, {0, 45, 0}, {1, 3, 1});
    grandchild->transform = makeTransform({4, 0, 0}, {5, 0, 60}, {1, 1, 0.5f});
    dangling->transform = makeTransform({7, 0, 0}, {0, 0, 0}, {1, 1, 1});
    // keepWorld is false here, so each object keeps the local transform set above.
    ASSERT_TRUE(scene.setParent(child->id, root->id, false));
    ASSERT_TRUE(scene.setParent(grandchild->id, child->id, false));
    dangling->parent = 999;
    // A cycle can only come from damaged data; both lookups walk it the same bounded way.
    loopA->parent = loopB->id;
    loopB->parent = loopA->id;
    // Only Loop A moves, so the world matrix of the cycle depends on where the bounded walk stops.
    loopA->transform.position = glm::vec3(0.001f, 0, 0);

    const std::vector<glm::mat4> worlds = scene.worldMatrices();
    ASSERT_EQ(worlds.size(), scene.objects.size());
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        // The batched result must be bit-equal to the per-object lookup, and in the same order as
        // scene.objects, for roots, chains, dangling parents and the cycle alike.
        EXPECT_EQ(worlds[i], scene.worldMatrix(scene.objects[i]->id)) << scene.objects[i]->name;
    }
    EXPECT_TRUE(Scene().worldMatrices().empty());
}

// A scene of objects whose names repeat and carry numbers, with parent chains (some through
// ids that name no object), odd transforms and ids with gaps.
Scene randomHierarchy(std::mt19937& random, int count) {
    // The names repeat and some carry suffixes, so both unique naming and duplicate naming get
    // exercised.
    static const char* const kNames[] = {"Cube", "Cube.001", "Cube.003", "Lamp", "", "Lamp.7", "v1.2", "Cube.002"};
    std::uniform_int_distribution<int> pick(0, 7);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    Scene scene;
    for (int i = 0; i < count; ++i) {
        // The ids are 1 + 2i, plus 1 when i is a multiple of 5. For example i = 0, 1, 5 give 2, 3,
        // 12, so the ids rise with gaps. The type cycles through i % 4.
        SceneObject* object = scene.addObjectWithId(1 + i * 2 + (i % 5 == 0 ? 1 : 0), ObjectType(i % 4), kNames[pick(random)]);
        object->transform.position = glm::vec3(value(random), value(random), value(random));
        object->transform.rotationEulerDeg = glm::vec3(value(random) * 40, value(random) * 40, value(random) * 40);
        // About one draw in twelve falls below -2.5 and gives a zero z scale. This makes flat
        // objects whose world matrices cannot be inverted.
        object->transform.scale = glm::vec3(1.0f + value(random) * 0.2f, 1.0f, value(random) < -2.5f ? 0.0f : 1.5f);
    }
    // Picks an index into scene.objects, used both for the child and for the parent candidate.
    std::uniform_int_distribution<size_t> any(0, scene.objects.size() - 1);
    for (int i = 0; i < count; ++i) {
        const int32_t child = scene.objects[any(random)]->id;
        if (i % 7 == 0) {
            scene.findObject(child)->parent = 9999;  // names no object: a root
        } else {
            // keepWorld alternates with i. Refused moves, such as cycles or self-parenting, are
            // ignored, so the result mixes accepted and refused requests.
            scene.setParent(child, scene.objects[any(random)]->id, i % 2 == 0);
        }
    }
    return scene;
}

// Everything the object operations decide, compared to the bit.
void expectSameObjects(const Scene& actual, const Scene& expected) {
    EXPECT_EQ(actual.nextObjectId, expected.nextObjectId);
    // Ids are checked with ASSERT first, so the loop below compares objects at the same positions.
    ASSERT_EQ(idsOf(actual), idsOf(expected));
    EXPECT_EQ(namesOf(actual), namesOf(expected));
    for (size_t i = 0; i < actual.objects.size(); ++i) {
        const SceneObject& a = *actual.objects[i];
        const SceneObject& e = *expected.objects[i];
        EXPECT_EQ(a.parent, e.parent) << "object " << a.id;
        // memcmp compares the raw float bits. The batch call must compute exactly the same
        // transforms as single calls, not merely close ones.
        EXPECT_EQ(std::memcmp(&a.transform, &e.transform, sizeof(Transform)), 0) << "object " << a.id;
        EXPECT_EQ(a.type, e.type);
    }
}

TEST(SceneBatch, DuplicatingManyMatchesDuplicatingOneByOne) {
    std::mt19937 random(5);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        Scene scene = randomHierarchy(random, 60);
        // Each round starts from a different next-id state: taken, unusable, free below existing
        // ids, or almost out of ids.
        if (round == 1) scene.nextObjectId = 3;     // in use: new ids come from the largest
        if (round == 2) scene.nextObjectId = -4;    // not usable
        if (round == 3) scene.nextObjectId = 100;   // free, below ids that exist
        if (round == 4) scene.addObjectWithId(kMaxId - 2, ObjectType::Light, "High");  // ids run out
        std::vector<int32_t> ids;
        std::uniform_int_distribution<int32_t> id(0, 130);
        // The ids range up to 130, past the largest id of 119 in a 60-object scene, so some
        // requests name nothing and must give 0.
        for (int k = 0; k < 50; ++k) ids.push_back(id(random));  // repeats, 0 and ids of nothing
        // An id that only a copy made earlier in the same run will have.
        if (round == 3) ids.push_back(100);

        // A copy of the scene receives the same requests one at a time. Its results define the
        // expected ids and final state.
        Scene oneByOne = scene;
        std::vector<int32_t> expected;
        for (int32_t source : ids) {
            const SceneObject* copy = oneByOne.duplicateObject(source);
            expected.push_back(copy ? copy->id : 0);
        }
        // duplicateObjects returns one id per request, with 0 where a single call would have
        // returned null.
        EXPECT_EQ(scene.duplicateObjects(ids), expected);
        expectSameObjects(scene, oneByOne);
    }
}

TEST(SceneBatch, RemovingManyMatchesRemovingOneByOne) {
    std::mt19937 random(11);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        Scene scene = randomHierarchy(random, 80);
        std::vector<int32_t> ids;
        std::uniform_int_distribution<int32_t> id(0, 170);
        // The later rounds remove more ids. With ids up to 170 against the largest id of 159, some
        // requests miss or repeat and must not be counted.
        for (int k = 0; k < 10 + round * 8; ++k) ids.push_back(id(random));
        if (round == 7) ids = idsOf(scene);  // everything

        Scene oneByOne = scene;
        int32_t expected = 0;
        for (int32_t removed : ids) expected += oneByOne.removeObject(removed) ? 1 : 0;
        // removeObjects returns how many objects were actually removed, matching the count of
        // single calls that returned true.
        EXPECT_EQ(scene.removeObjects(ids), expected);
        expectSameObjects(scene, oneByOne);
    }
}

TEST(SceneBatch, NameIndexGivesTheUniqueNameRule) {
    Scene scene;
    int32_t id = 1;
    for (const char* name : {"Cube", "Cube.001", "Cube.003", "Cube.x", "Object", "Lamp.02", "Lamp"})
        scene.addObjectWithId(id++, ObjectType::Camera, name);
    // The index is built once from the starting scene. Each name it hands out is then added to the
    // scene, so repeated bases such as "Fresh", "Fresh" must get a new name from both.
    ObjectNameIndex index(scene);
    for (const char* base : {"Cube", "Cube.003", "Cube", "", "Cube.x", "Lamp", "Lamp", "Lamp.02", "Fresh", "Fresh",
                             "Cube.", "Cube.", "Cube", "Object.005"}) {
        // uniqueObjectName on the growing scene is the reference: take must give the same name for
        // every base, including "", "Cube." and the free "Object.005".
        const std::string expected = scene.uniqueObjectName(base);
        EXPECT_EQ(index.take(base), expected) << "base " << base;
        scene.addObjectWithId(id++, ObjectType::Camera, expected);
    }
}

}  // namespace
}  // namespace kivo
