object edge: TEdge
  ClientWidth = 100
  ClientHeight = -2147483648
  object bottom: TPanel
    Align = alBottom
    Height = 10
  end
  object left1: TPanel
    Align = alLeft
    Width = 2147483647
  end
  object left2: TPanel
    Align = alLeft
    Width = 1
  end
  object rest: TPanel
    Align = alClient
  end
end
