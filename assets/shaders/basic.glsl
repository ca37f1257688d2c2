The world shader: textured quads from the sprite batch through the camera.
Uniforms: Projection (camera projection x view), Tex (texture unit).
The vertex position's w carries the sprite's flash amount, which lifts the colour toward a cool
white. Texels with alpha 0 are discarded so that sprites never cover what lies behind them.
!vertex
#version 150 core
uniform mat4 Projection;
in vec4 in_Position;
in vec2 in_Texcoord;
in vec4 in_Color;
out vec2 ex_Texcoord;
out vec4 ex_Color;
void main() {
    gl_Position = Projection * vec4(in_Position.xyz, 1.0);
    ex_Texcoord = in_Texcoord;
    ex_Color = in_Color + vec4(0.2, 0.3, 0.5, 0.0) * in_Position.w;
}
!fragment
#version 150 core
uniform sampler2D Tex;
in vec2 ex_Texcoord;
in vec4 ex_Color;
out vec4 out_Color;
void main() {
    vec4 c = texture(Tex, ex_Texcoord);
    if (c.a == 0.0)
        discard;
    out_Color = c * ex_Color;
}
