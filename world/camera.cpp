/*
 * Moves the camera's centre one step toward its target, then builds the matrices that
 * applyCameraShader multiplies for drawing. The position keeps fractions of a pixel, while the
 * view uses the floored centre, so the picture shifts by whole pixels.
 */
#include "world/camera.h"

#include "engine/gfx/shader.h"
#include "game/view.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

void Camera::update(double dt) {
    previousPosition = position;
    const auto step = static_cast<float>(dt);

    if (mode == Travel) {
        const glm::vec3 d = target - position;
        const float dist = glm::length(d);
        // Within one pixel it lands on the target, which also keeps the division away from a zero
        // distance.
        if (dist > 1.0f) {
            velocity = d / dist * TravelSpeed;
            position += velocity * step;
        } else {
            velocity = glm::vec3(0.0f);
            position = target;
        }
    } else {
        // Half the acceleration before the move and half after it.
        const glm::vec3 acceleration =
            ((position - target) * -stiffness - damping * velocity) / mass;
        const glm::vec3 half = acceleration * step * 0.5f;
        velocity += half;
        // Within one pixel the position holds still while the velocity goes on changing; only
        // SpringSnap closes the gap.
        if (glm::length(target - position) > 1.0f) {
            position += velocity * step;
        } else if (mode == SpringSnap) {
            position = glm::vec3(std::round(target.x), std::round(target.y), std::round(target.z));
            mode = Spring;
        }
        velocity += half;
    }

    projection = glm::mat4(0.0f);
    projection[0][0] = 2.0f / kViewWidth;
    // The negative scale makes y grow downward, with the view centre at 0 and the lower edge at
    // -1.
    projection[1][1] = -2.0f / kViewHeight;
    projection[2][2] = -2.0f / (farPlane - nearPlane);
    projection[3][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    projection[3][3] = 1.0f;

    view =
        glm::translate(glm::mat4(1.0f), glm::vec3(-std::floor(position.x), -std::floor(position.y),
                                                  -std::floor(position.z)));

    if (shake.timeLeft > 0.0) {
        const double u = shake.speed * shake.timeLeft;
        // The view was rebuilt above, so offsets do not add up; amplitude 4 with cosines 1 and
        // -0.6 gives floor(-2.4) = -3.
        const double offset = std::floor(shake.amplitude * std::cos(37.0 * u) * std::cos(17.0 * u));
        view = glm::translate(view, glm::vec3(0.0f, static_cast<float>(offset), 0.0f));
        shake.timeLeft -= dt;
    }
}

void applyCameraShader(qel::gfx::Shader* shader, const Camera& camera) {
    if (!shader)
        return;
    shader->apply();
    const glm::mat4 matrix = camera.projection * camera.view;
    shader->setUniformMatrix("Projection", &matrix[0][0]);
    shader->setUniform("Tex", 0);
}
