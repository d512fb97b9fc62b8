#pragma once

namespace vorn::graphics {

// One live or spare particle of a particle system's pool: plain floats, so
// a pool is copied and its slots overwritten without constructors.
struct Particle {
    float Angle;        // radians
    float Rotation[9];  // cos a, sin a, 0, -sin a, cos a, 0, 0, 0, 1
    float MatrixAngle;  // the angle Rotation was built for
    float SpinRate[2];  // radians per ms, first and second half of life
    float Size;
    float SizeRate[2];  // per ms
    float Gravity;
    float Wind;
    float RadialAcc;
    float TangentialAcc;
    float Life;  // ms
    float Age;   // ms
    float Red, Green, Alpha, Blue;
    float ColorRate[2][4];  // per ms, red, green, alpha, blue, per half
    float X, Y;
    float VelocityX, VelocityY;  // units per second
    float EmissionX, EmissionY;
    float TextureTime;  // ms
    float ScaleX, ScaleY;
};

}  // namespace vorn::graphics
