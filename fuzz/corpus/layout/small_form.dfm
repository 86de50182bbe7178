object sample: TSample
  Left = 0
  Top = 0
  Caption = 'It''s a test'#13#10'two lines'
  ClientWidth = 200
  ClientHeight = 100
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = [fsBold, fsItalic]
  object road: TPanel
    Align = alClient
    Caption = '×'
    Color = clGray
    ParentBackground = False
    object go: TButton
      Left = 10
      Top = -5
      Width = 50
      Height = 20
      Caption = 'スタート'
      Font.Color = clBlack
      Font.Height = -21
      Font.Name = 'メイリオ'
      OnClick = goClick
    end
    object name: TLabel
      Align = alBottom
      Height = $10
      Caption = #12524#12540#12473
    end
    object counter: TEdit
      Text = '0'
      Visible = False
    end
  end
  object clock: TTimer
    Enabled = False
    Interval = 300
    OnTimer = clockTimer
  end
end
