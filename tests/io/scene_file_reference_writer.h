// The scene file's document built as a JSON value through the JSON library, record by record:
// the reference that the streamed writer's text is compared against (the library's dump of this
// value with one tab per level is that text, apart from the save time).
#pragma once

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "scene/orbit_camera.h"
#include "scene/scene.h"

namespace kivo::test {

using Json = nlohmann::json;

// Every texture embedded.
Json sceneToJson(const Scene& scene, const OrbitCamera& camera);
Json meshToJson(const Mesh& mesh);
// Arrays of doubles made from the floats; a component that is not finite is written as the
// fallback's component.
Json vec3ToJson(const glm::vec3& value, const glm::vec3& fallback = glm::vec3(0.0f));
Json vec4ToJson(const glm::vec4& value, const glm::vec4& fallback = glm::vec4(0.0f));

}  // namespace kivo::test
