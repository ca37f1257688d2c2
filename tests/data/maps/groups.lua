return {
  version = "1.10",
  luaversion = "5.1",
  tiledversion = "1.10.2",
  class = "",
  orientation = "orthogonal",
  renderorder = "right-down",
  width = 4,
  height = 2,
  tilewidth = 16,
  tileheight = 16,
  nextlayerid = 9,
  nextobjectid = 3,
  properties = {},
  tilesets = {
    {
      name = "ground",
      firstgid = 1,
      class = "",
      tilewidth = 16,
      tileheight = 16,
      spacing = 0,
      margin = 0,
      columns = 4,
      image = "ground.png",
      imagewidth = 64,
      imageheight = 16,
      objectalignment = "unspecified",
      tilerendersize = "tile",
      fillmode = "stretch",
      tileoffset = {
        x = 0,
        y = 0
      },
      grid = {
        orientation = "orthogonal",
        width = 16,
        height = 16
      },
      properties = {},
      wangsets = {},
      tilecount = 4,
      tiles = {}
    }
  },
  layers = {
    {
      type = "group",
      id = 5,
      name = "Scenery",
      class = "",
      visible = true,
      opacity = 0.5,
      offsetx = 8,
      offsety = -4,
      parallaxx = 1,
      parallaxy = 1,
      properties = {},
      layers = {
    {
          type = "tilelayer",
          x = 0,
          y = 0,
          width = 4,
          height = 2,
          id = 6,
          name = "Main",
          class = "",
          visible = true,
          opacity = 1,
          offsetx = 0,
          offsety = 0,
          parallaxx = 1,
          parallaxy = 1,
          properties = {},
            encoding = "base64",
            data = "AQAAAAIAAAAAAAAAAwAAAAEAAIAAAAAAAAAAAAIAAAA="
        },
        {
          type = "group",
          id = 7,
          name = "Far",
          visible = false,
          opacity = 1,
          offsetx = 2,
          offsety = 2,
          layers = {
            {
              type = "imagelayer",
              id = 8,
              name = "Sky",
              visible = true,
              opacity = 1,
              offsetx = 0,
              offsety = 0,
              image = "sky.png",
              properties = {}
            }
          }
        }
      }
    },
    {
      type = "tilelayer",
      x = 0,
      y = 0,
      width = 4,
      height = 2,
      id = 2,
      name = "Main",
      class = "",
      visible = true,
      opacity = 1,
      offsetx = 0,
      offsety = 0,
      parallaxx = 1,
      parallaxy = 1,
      properties = {},
      encoding = "base64",
      data = "AgAAAAIAAAACAAAAAgAAAAIAAAACAAAAAgAAAAIAAAA="
    }
  }
}
