// The 2D follow camera of the scenes that show a map: it moves its centre toward a target by a
// damped spring or at constant speed, builds the view and projection of the game's picture
// (game/view.h), and applies a vertical screen shake while one runs.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace qel::gfx {
class Shader;
}

class Camera {
public:
    enum Mode : std::int32_t {
        Spring = 0,
        SpringAlt = 1,  // behaves as Spring
        SpringSnap = 2, // spring, then snap to whole pixels and fall back to Spring
        Travel = 3,     // straight toward the target at TravelSpeed
    };

    // Written together by whoever starts a shake (time left = duration); the view moves by
    // floor(amplitude * cos(37 u) * cos(17 u)), u = speed * time left, while time left > 0.
    struct Shake {
        double timeLeft = 0.0;
        double duration = 0.0; // kept beside the time left; not read by the camera
        double speed = 0.0;
        double amplitude = 0.0;
    };

    static constexpr float TravelSpeed = 50.0f;

    Camera() = default;

    // One fixed step: moves toward target, rebuilds projection and view, runs the shake.
    void update(double dt);
    // Starts a shake of the given length.
    void startShake(double seconds, double speed, double amplitude) {
        shake = {seconds, seconds, speed, amplitude};
    }

    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 target{0.0f};
    glm::vec3 position{0.0f}; // the view centre in world pixels
    glm::vec3 previousPosition{0.0f};
    float nearPlane = 0.0f;
    float farPlane = 1.0f;
    float stiffness = 300.0f;
    float damping = 55.0f;
    float mass = 0.55f;
    std::int32_t mode = Spring;
    glm::vec3 velocity{0.0f};
    Shake shake;
};

// Makes the shader current with the camera's projection times view as "Projection" and texture
// unit 0 as "Tex" (uniforms the shader lacks are skipped); nothing for a null shader.
void applyCameraShader(qel::gfx::Shader* shader, const Camera& camera);
