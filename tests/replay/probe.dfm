object Probe: TProbe
  Left = 0
  Top = 0
  ClientWidth = 200
  ClientHeight = 120
  Caption = 'Probe'
  object log: TEdit
    Left = 0
    Top = 0
    Width = 200
    Height = 21
    Text = ''
    Visible = False
  end
  object action: TEdit
    Left = 0
    Top = 24
    Width = 200
    Height = 21
    Text = ''
    Visible = False
  end
  object after: TEdit
    Left = 0
    Top = 48
    Width = 200
    Height = 21
    Text = '0'
    Visible = False
  end
  object btnbox: TButton
    Left = 0
    Top = 72
    Width = 90
    Height = 25
    Caption = 'box'
    OnClick = btnboxClick
  end
  object btnhidden: TButton
    Left = 100
    Top = 72
    Width = 90
    Height = 25
    Caption = 'hidden'
    OnClick = btnhiddenClick
    Visible = False
  end
  object btndate: TButton
    Left = 0
    Top = 96
    Width = 90
    Height = 25
    Caption = 'date'
    OnClick = btndateClick
  end
  object tA: TTimer
    Enabled = False
    Interval = 100
    OnTimer = tATimer
  end
  object tB: TTimer
    Enabled = False
    Interval = 100
    OnTimer = tBTimer
  end
  object tC: TTimer
    Enabled = False
    Interval = 100
    OnTimer = tCTimer
  end
  object tbox: TTimer
    Enabled = False
    Interval = 250
    OnTimer = tboxTimer
  end
end
