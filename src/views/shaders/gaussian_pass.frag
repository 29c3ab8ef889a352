#version 440

// One pass of a separable Gaussian blur along `texelStep`: `radius` taps on each side, weighted
// by the Gaussian of standard deviation `sigma` (both in texels). The weights are worked out
// here from the uniforms, so a blur whose sigma changes every frame keeps one shader.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texelStep;
    float sigma;
    float radius;
};

layout(binding = 1) uniform sampler2D source;

const int kMaxRadius = 24;

void main()
{
    float spread = 2.0 * max(sigma, 0.0001) * max(sigma, 0.0001);
    vec4 sum = texture(source, qt_TexCoord0);
    float total = 1.0;
    for (int i = 1; i <= kMaxRadius; ++i) {
        float x = float(i);
        if (x > radius)
            break;
        float w = exp(-x * x / spread);
        sum += w * (texture(source, qt_TexCoord0 + x * texelStep) + texture(source, qt_TexCoord0 - x * texelStep));
        total += 2.0 * w;
    }
    fragColor = sum / total * qt_Opacity;
}
